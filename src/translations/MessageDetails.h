#pragma once

#include <QString>

namespace kivo {

// A message as a dialog shows it: the lines for the user, and apart from them the lines that begin
// with "Detalhes: ", the engine's own words on a fault, for a dialog's details area.
struct MessageParts {
    QString text;
    QString details;
};
MessageParts detailsApart(const QString& message);

} // namespace kivo
