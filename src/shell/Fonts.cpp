#include "Fonts.h"

namespace kivo::fonts {

namespace {

const QString MsSansSerif = QStringLiteral("MS Sans Serif");
constexpr int MsSansSerifStretch = 95;

} // namespace

void installStandIns()
{
    // Metric-compatible faces where there are some; the stretch below narrows the one that is not.
    QFont::insertSubstitution(MsSansSerif, QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
}

void fitStandIn(QFont& font)
{
    const bool standIn = font.family().compare(MsSansSerif, Qt::CaseInsensitive) == 0;
    font.setStretch(standIn ? MsSansSerifStretch : int(QFont::AnyStretch));
}

} // namespace kivo::fonts
