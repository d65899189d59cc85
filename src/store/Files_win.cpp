#include "Files.h"

#include <io.h>
#include <optional>
#include <string>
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

namespace {

// The file at `path` opened for its attributes alone, sharing everything, so that no writer is
// kept out; `flags` may keep a link at the path from being followed.
HANDLE attributesOf(const std::filesystem::path& path, DWORD flags)
{
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// What the file system says of the file at `path`.
std::optional<BY_HANDLE_FILE_INFORMATION> informationOf(const std::filesystem::path& path, DWORD flags)
{
    const HANDLE handle = attributesOf(path, flags);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!read)
        return std::nullopt;
    return info;
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace

FileStamp fileStamp(const std::filesystem::path& path)
{
    const HANDLE handle = attributesOf(path, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO times{};
    const bool read = GetFileInformationByHandle(handle, &info) &&
                      GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times);
    CloseHandle(handle);
    if (!read)
        return {};
    // Windows counts time in steps of 100 ns.
    return {identityOf(info), (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
            times.LastWriteTime.QuadPart * 100, times.ChangeTime.QuadPart * 100};
}

std::uint64_t nameCount(const std::filesystem::path& path)
{
    const auto info = informationOf(path, FILE_FLAG_OPEN_REPARSE_POINT);
    return info ? info->nNumberOfLinks : 0;
}

std::filesystem::path makePrivateFolder(std::error_code& error)
{
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return {};
    // A folder in the user's own temporary folder, which other users cannot enter.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder =
            temporary / (L"kivo-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64()) +
                         L"-" + std::to_wstring(attempt));
        if (CreateDirectoryW(folder.c_str(), nullptr))
            return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    error = {static_cast<int>(GetLastError()), std::system_category()};
    return {};
}

} // namespace kivo::store
