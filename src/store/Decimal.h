#pragma once

#include <optional>
#include <string_view>

namespace kivo::store {

// The whole of `text` as a decimal number, written as C writes one whatever the program's locale:
// a point for the fraction, an optional minus, no plus, no space, no hexadecimal. Nothing when it
// is not one.
std::optional<double> decimal(std::string_view text);

} // namespace kivo::store
