/*
 * Tries each kind a value can hold in turn, so a Null falls through to no text.
 */
#include "Value.h"

#include <cstdio>

namespace kivo::store {

std::optional<std::string> Value::toText() const
{
    if (const auto* n = std::get_if<std::int64_t>(&data))
        return std::to_string(*n);
    if (const auto* x = std::get_if<double>(&data)) {
        // Fifteen significant digits: 0.1 gives "0.1", and 2.0 gives "2".
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.15g", *x);
        return std::string(buffer);
    }
    if (const auto* s = std::get_if<std::string>(&data))
        return *s;
    if (const auto* b = std::get_if<Blob>(&data))
        return b->bytes;
    return std::nullopt;
}

} // namespace kivo::store
