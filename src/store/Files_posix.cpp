#include "Files.h"

#include <cerrno>
#include <cstdio>

namespace kivo::store {

std::error_code replaceFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return {errno, std::generic_category()};
    return {};
}

} // namespace kivo::store
