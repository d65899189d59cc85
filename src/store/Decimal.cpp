/*
 * Parses with from_chars and accepts only text used up entirely.
 */
#include "Decimal.h"

#include <charconv>

namespace kivo::store {

std::optional<double> decimal(std::string_view text)
{
    double parsed = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, parsed);
    // For "1,5" the parse stops at the comma, giving nothing.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return parsed;
}

} // namespace kivo::store
