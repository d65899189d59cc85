/*
 * Carries out the file helpers with POSIX calls, where rename itself replaces an existing target.
 */
#include "Files.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo::store {

std::error_code replaceFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return {errno, std::generic_category()};
    return {};
}

bool mayWrite(const std::filesystem::path& path)
{
    // Checks the effective user and group, not the real ones.
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

FileIdentity fileIdentity(const std::filesystem::path& path)
{
    struct stat file {};
    // Follows symbolic links, so a link has its target's identity.
    if (::stat(path.c_str(), &file) != 0)
        return {};
    return {static_cast<std::uint64_t>(file.st_dev), static_cast<std::uint64_t>(file.st_ino)};
}

} // namespace kivo::store
