#include "Files.h"

#include <windows.h>

namespace kivo::store {

std::error_code replaceFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Written through, so that the replaced file is on the disk when the call returns.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {static_cast<int>(GetLastError()), std::system_category()};
    return {};
}

} // namespace kivo::store
