#include "Backdrop.h"

#include "FrmConfig.h"

#include <cmath>

namespace kivo::backdrop {

std::int16_t bandHeight(double windowHeight)
{
    // The program never leaves the default rounding, which takes halves to the even neighbour.
    return static_cast<std::int16_t>(std::nearbyint(windowHeight / 255));
}

std::vector<FilledBox> bands(double windowWidth, double windowHeight)
{
    const std::int16_t h = bandHeight(windowHeight);
    const auto width = static_cast<std::int32_t>(std::lround(windowWidth));
    std::vector<FilledBox> out;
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
    fillBoxes(backdrop::bands(getWidth(), getHeight()));
    repaintNow();
}

} // namespace kivo
