#pragma once

#include "shell/Form.h"

#include <cstdint>
#include <vector>

// The wizard's backdrop: horizontal bands fading from pure blue at the top to black.
namespace kivo::backdrop {

// The window's outer height over 255, to the nearest whole twip, halves to the even one.
std::int16_t bandHeight(double windowHeight);

// The 256 bands from the top down, blue 255 to 0, in the window's twips, each over the edge it
// shares with the one above; together they reach past the bottom of the client area, since the
// height divided is the outer one.
std::vector<FilledBox> bands(double windowWidth, double windowHeight);

} // namespace kivo::backdrop
