#pragma once

#include <QPixmap>

// Positions and sizes are kept in twips (1/1440 inch) and turned into pixels only for display,
// so that arithmetic on them stays exact whatever the screen's resolution.
namespace kivo::twips {

// Twips per device-independent pixel: 15 at 96 dpi, following the screen's logical dpi.
double perPixel();
int toPixels(double twips);
double fromPixels(int pixels);

// Pictures are drawn at 15 twips a picture pixel, like everything else, so that they keep their
// place under the controls on a screen that is not at 96 dpi.
QPixmap forScreen(const QPixmap& picture);

} // namespace kivo::twips
