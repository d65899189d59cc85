#include "Decimal.h"

#include <cctype>
#include <cerrno>
#include <cmath>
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
    errno = 0;
    const double parsed = std::strtod(copy.c_str(), &stop);
    // Beyond the largest or nearer zero than the smallest is no number, as from_chars has it; strtod
    // says out of range for a number below the normal ones too, which from_chars takes.
    if (stop != copy.c_str() + copy.size() || (errno == ERANGE && (parsed == 0 || std::isinf(parsed))))
        return std::nullopt;
    return parsed;
}

} // namespace kivo::store
