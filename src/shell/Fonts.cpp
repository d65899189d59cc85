#include "Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace kivo::fonts {

namespace {

const QString MsSansSerif = QStringLiteral("MS Sans Serif");
constexpr int MsSansSerifStretch = 95;

} // namespace

void installStandIns()
{
    // Metric-compatible faces where there are some; the stretch below narrows the one that is not.
    // Only for a font that is missing, and by a face that is there: Windows has its own fonts, and
    // its font mapper answers for a name better than a face it does not have.
    const QStringList installed = QFontDatabase::families();
    const auto standIn = [&](const QString& name, const QString& face) {
        if (!installed.contains(name, Qt::CaseInsensitive) && installed.contains(face, Qt::CaseInsensitive))
            QFont::insertSubstitution(name, face);
    };
    standIn(MsSansSerif, QStringLiteral("Liberation Sans"));
    standIn(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    standIn(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
}

void fitStandIn(QFont& font)
{
    const bool standIn =
        font.family().compare(MsSansSerif, Qt::CaseInsensitive) == 0 && !QFont::substitutes(MsSansSerif).isEmpty();
    font.setStretch(standIn ? MsSansSerifStretch : int(QFont::AnyStretch));
}

QFont fitted(const QString& name, double points, bool bold)
{
    QFont font(name);
    font.setPointSizeF(points);
    font.setBold(bold);
    fitStandIn(font);
    return font;
}

} // namespace kivo::fonts
