#pragma once

#include <cstdint>
#include <vector>

// The wizard's backdrop: horizontal bands fading from pure blue at the top to black.
namespace kivo::backdrop {

// One band, a rectangle filled with one colour between two corners in the window's twips.
struct Band {
    std::int32_t x1, y1, x2, y2;
    std::int32_t color;

    bool operator==(const Band&) const = default;
};

// The window's outer height over 255, to the nearest whole twip, halves to the even one.
std::int16_t bandHeight(double windowHeight);

// The 256 bands from the top down, blue 255 to 0; together they reach past the bottom of the client area,
// since the height divided is the outer one.
std::vector<Band> bands(double windowWidth, double windowHeight);

} // namespace kivo::backdrop
