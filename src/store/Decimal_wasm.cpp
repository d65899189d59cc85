#include "Decimal.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace kivo::store {

// Emscripten's C++ library reads no floating-point number with from_chars. Its C library reads in
// the C locale alone, so strtod serves, once it is kept from what from_chars refuses.
std::optional<double> decimal(std::string_view text)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) || text.front() == '+' ||
        text.find_first_of("xX") != std::string_view::npos)
        return std::nullopt;
    const std::string copy(text);
    char* stop = nullptr;
    const double parsed = std::strtod(copy.c_str(), &stop);
    if (stop != copy.c_str() + copy.size())
        return std::nullopt;
    return parsed;
}

} // namespace kivo::store
