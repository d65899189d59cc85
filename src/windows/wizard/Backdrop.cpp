#include "Backdrop.h"

#include "FrmConfig.h"
#include "shell/Colors.h"
#include "shell/Twips.h"

#include <QPainter>

#include <cmath>

namespace kivo::backdrop {

std::int16_t bandHeight(double windowHeight)
{
    // The program never leaves the default rounding, which takes halves to the even neighbour.
    return static_cast<std::int16_t>(std::nearbyint(windowHeight / 255));
}

std::vector<Band> bands(double windowWidth, double windowHeight)
{
    const std::int16_t h = bandHeight(windowHeight);
    const auto width = static_cast<std::int32_t>(std::lround(windowWidth));
    std::vector<Band> out;
    out.reserve(256);
    std::int32_t y = 0;
    for (int i = 255; i >= 0; --i) {
        out.push_back({0, y, width, y + h, i * 65536});
        y += h;
    }
    return out;
}

} // namespace kivo::backdrop

namespace kivo {

void FrmConfig::PintaFundo()
{
    QPixmap surface(size());
    surface.fill(palette().color(QPalette::Window));
    QPainter painter(&surface);
    for (const backdrop::Band& band : backdrop::bands(getWidth(), getHeight())) {
        // Both corners are filled, so each band covers the edge it shares with the one above.
        const QRect rect(QPoint(twips::toPixels(band.x1), twips::toPixels(band.y1)),
                         QPoint(twips::toPixels(band.x2), twips::toPixels(band.y2)));
        painter.fillRect(rect, colors::resolve(band.color));
    }
    painter.end();
    backdrop = surface;
    repaintNow();
}

void FrmConfig::Form_Resize()
{
    // A manager that changes the window's size after the activation painted it (xfwm4 fits its
    // frame late) would leave the new part bare.
    if (!backdrop.isNull() && backdrop.size() != size())
        PintaFundo();
}

void FrmConfig::paintEvent(QPaintEvent* event)
{
    Form::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(0, 0, backdrop);
}

} // namespace kivo
