#pragma once

#include <QByteArray>
#include <QString>

namespace kivo {

// A title in Latin-1, the encoding of the STRING type that X's older title property WM_NAME has and
// that the managers which never read _NET_WM_NAME show. What Latin-1 lacks comes in its nearest
// plain form: a dash as "-", a curly quote as a straight one, "…" as "...", "ő" as "o"; anything
// else as "?".
QByteArray latinTitle(const QString& title);

} // namespace kivo
