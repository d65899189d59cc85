#include "Files.h"

#include <io.h>
#include <windows.h>

namespace kivo::store {

std::error_code replaceFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Written through, so that the replaced file is on the disk when the call returns.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {static_cast<int>(GetLastError()), std::system_category()};
    return {};
}

bool mayWrite(const std::filesystem::path& path)
{
    // The read-only attribute alone: Windows checks its access rights when the file is opened.
    return _waccess(path.c_str(), 2) == 0;
}

FileIdentity fileIdentity(const std::filesystem::path& path)
{
    // Opened for its attributes alone, sharing everything, so that no writer is kept out.
    const HANDLE handle =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!read)
        return {};
    return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace kivo::store
