#pragma once

#include <QFont>

class QWidget;

// The windows name the fonts of the original desktop; faces installed here stand in for them.
namespace kivo::fonts {

// Looks once at the installed faces and picks a stand-in for each font name of the layout that is
// missing, where one is installed.
void findStandIns();

// The font `name` at `points`, bold or not, as asked for.
QFont asked(const QString& name, double points, bool bold = false);

// What draws `font` here: the font itself where its family is installed, or else its stand-in
// named by the stand-in's own family. A family that Qt reaches any other way (a substitution,
// a second family) makes it sort every installed font for a fallback list, at every start.
// Liberation Sans keeps the heights of MS Sans Serif but runs 5% wider, and the layout's boxes
// were sized to MS Sans Serif: at 95% its captions are as wide as in the original and fit
// ("Sublinhado" 52 px, the original 53). Other names are drawn at their own width.
QFont drawn(QFont font);

// `widget` draws with what draws `font`, and keeps the name it was asked by, for itself and for
// the widgets within it that have no font of their own.
void use(QWidget& widget, const QFont& font);
// The same for every widget with no font of its own, whatever its window.
void useForApplication(const QFont& font);

// The name of the font that `widget` was given, or else the one it takes from its window or the
// application: the name asked for, whatever face draws it.
QString askedName(const QWidget& widget);

} // namespace kivo::fonts
