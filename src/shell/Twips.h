#pragma once

#include <QPixmap>
#include <QRect>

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

// A place and a size in twips, as a layout gives them.
struct Bounds {
    double left = 0, top = 0, width = 0, height = 0;

    QPoint topLeftInPixels() const { return {toPixels(left), toPixels(top)}; }
    QSize sizeInPixels() const { return {toPixels(width), toPixels(height)}; }
    QRect inPixels() const { return {topLeftInPixels(), sizeInPixels()}; }
};

// Whatever has Left, Top, Width and Height in twips: a control within its container, or a window
// on the screen. The widget shows the bounds once they change.
class Placed {
public:
    virtual ~Placed() = default;

    double getLeft() const { return bounds.left; }
    double getTop() const { return bounds.top; }
    double getWidth() const { return bounds.width; }
    double getHeight() const { return bounds.height; }
    void letLeft(double twips) { assign(&Bounds::left, twips); }
    void letTop(double twips) { assign(&Bounds::top, twips); }
    void letWidth(double twips) { assign(&Bounds::width, twips); }
    void letHeight(double twips) { assign(&Bounds::height, twips); }
    // The old toolkit's Move: all four at once.
    void letBounds(double left, double top, double width, double height);

protected:
    // `moved` tells whether the place changed or only the size.
    virtual void applyBounds(bool moved) = 0;

    Bounds bounds;

private:
    void assign(double Bounds::*field, double twips);
};

} // namespace kivo::twips
