/*
 * Converts by the primary screen's logical dpi, read afresh at each call, and hands changed bounds
 * to the widget.
 */
#include "Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace kivo::twips {

double perPixel()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return 1440.0 / (dpi > 0 ? dpi : 96.0);
}

int toPixels(double twips)
{
    return static_cast<int>(std::lround(twips / perPixel()));
}

double fromPixels(int pixels)
{
    return pixels * perPixel();
}

QPixmap forScreen(const QPixmap& picture)
{
    // At 120 dpi a pixel is 12 twips, so a picture 100 pixels wide, 1500 twips, becomes 125.
    const QSize size(toPixels(picture.width() * 15.0), toPixels(picture.height() * 15.0));
    if (picture.isNull() || size == picture.size())
        return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void Placed::letBounds(double left, double top, double width, double height)
{
    bounds = {left, top, width, height};
    applyBounds(true);
}

void Placed::assign(double Bounds::*field, double twips)
{
    bounds.*field = twips;
    // A new width or height passes false, so a form the user has dragged is not moved back to its
    // stored place.
    applyBounds(field == &Bounds::left || field == &Bounds::top);
}

} // namespace kivo::twips
