#pragma once

#include <QFont>

// The windows name the fonts of the original desktop; faces installed here stand in for them.
namespace kivo::fonts {

// Maps each font name of the layout that is not installed to its stand-in where that is, for
// every font the program makes.
void installStandIns();

// Draws `font` as wide as the face it stands for. Liberation Sans keeps the heights of MS Sans
// Serif but runs 5% wider, and the layout's boxes were sized to MS Sans Serif: at 95% its
// captions are as wide as in the original and fit ("Sublinhado" 52 px, the original 53).
// Other names, and MS Sans Serif itself where it is installed, are drawn at their own width.
void fitStandIn(QFont& font);

// The font `name` at `points`, bold or not, fitted as above.
QFont fitted(const QString& name, double points, bool bold = false);

} // namespace kivo::fonts
