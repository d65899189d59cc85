#include "LatinTitle.h"

#include <QList>

#include <algorithm>

namespace kivo {

namespace {

constexpr char32_t LatinEnd = 0x100;

// The nearest plain form of a character outside Latin-1, empty when it has none.
QByteArray plainForm(char32_t c)
{
    if (QChar::category(c) == QChar::Punctuation_Dash)
        return "-";
    if (c >= U'\u2018' && c <= U'\u201b')
        return "'";
    if (c >= U'\u201c' && c <= U'\u201f')
        return "\"";
    // The compatibility decomposition without its accents: "…" is three full stops, "ő" an o.
    QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    decomposed.removeIf([](QChar part) { return part.category() == QChar::Mark_NonSpacing; });
    if (decomposed.isEmpty() ||
        std::any_of(decomposed.cbegin(), decomposed.cend(), [](QChar part) { return part.unicode() >= LatinEnd; }))
        return {};
    return decomposed.toLatin1();
}

} // namespace

QByteArray latinTitle(const QString& title)
{
    QByteArray latin;
    for (const char32_t c : title.toUcs4()) {
        if (c < LatinEnd) {
            latin.append(static_cast<char>(c));
            continue;
        }
        const QByteArray plain = plainForm(c);
        latin.append(plain.isEmpty() ? QByteArray("?") : plain);
    }
    return latin;
}

} // namespace kivo
