#include "StandInFonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <vector>

namespace kivo::fonts {

namespace {

struct StandIn {
    QString name;
    QString face;
    int stretch;
};

std::vector<StandIn>& standIns()
{
    static std::vector<StandIn> found;
    return found;
}

// A widget given a font keeps the name asked for under this property.
constexpr char AskedName[] = "kivoFontName";

QString& applicationName()
{
    static QString name;
    return name;
}

} // namespace

void findStandIns()
{
    // Metric-compatible faces where there are some; the stretch narrows the one that is not.
    // Only for a font that is missing, and by a face that is there: Windows has its own fonts, and
    // its font mapper answers for a name better than a face it does not have.
    const QStringList installed = QFontDatabase::families();
    standIns().clear();
    for (StandIn standIn :
         {StandIn{QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), 95},
          StandIn{QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QFont::AnyStretch},
          StandIn{QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QFont::AnyStretch}}) {
        if (!installed.contains(standIn.name, Qt::CaseInsensitive) &&
            installed.contains(standIn.face, Qt::CaseInsensitive))
            standIns().push_back(std::move(standIn));
    }
}

QFont asked(const QString& name, double points, bool bold)
{
    QFont font(name);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont drawn(QFont font)
{
    int stretch = QFont::AnyStretch;
    for (const StandIn& standIn : standIns()) {
        if (font.family().compare(standIn.name, Qt::CaseInsensitive) == 0) {
            font.setFamily(standIn.face);
            stretch = standIn.stretch;
            break;
        }
    }
    font.setStretch(stretch);
    return font;
}

void use(QWidget& widget, const QFont& font)
{
    widget.setProperty(AskedName, font.family());
    widget.setFont(drawn(font));
}

void useForApplication(const QFont& font)
{
    applicationName() = font.family();
    QApplication::setFont(drawn(font));
}

QString askedName(const QWidget& widget)
{
    // A window takes no font from the window that owns it.
    for (const QWidget* w = &widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QVariant name = w->property(AskedName);
        if (name.isValid())
            return name.toString();
    }
    return applicationName().isEmpty() ? QApplication::font().family() : applicationName();
}

} // namespace kivo::fonts
