/*
 * Answers the file questions of Files.h with POSIX calls. Failures come back as an error code, or
 * as false, zero or an all-zero stamp, depending on the function.
 */
#include "Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivo::store {

std::error_code replaceFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // The rename is atomic within one file system; across two it fails with EXDEV.
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return {errno, std::generic_category()};
    return {};
}

bool mayWrite(const std::filesystem::path& path)
{
    // AT_EACCESS asks for the effective user, whose rights count when a file is opened.
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

FileStamp fileStamp(const std::filesystem::path& path)
{
    struct stat file {};
    // stat follows a link to its target, unlike the lstat in nameCount().
    if (::stat(path.c_str(), &file) != 0)
        return {};
    const auto ns = [](const timespec& time) {
        // Widened before multiplying; 2 s and 5 ns give 2000000005.
        return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + static_cast<std::int64_t>(time.tv_nsec);
    };
    return {{static_cast<std::uint64_t>(file.st_dev), static_cast<std::uint64_t>(file.st_ino)},
            static_cast<std::uint64_t>(file.st_size),
            ns(file.st_mtim),
            ns(file.st_ctim)};
}

std::uint64_t nameCount(const std::filesystem::path& path)
{
    struct stat file {};
    if (::lstat(path.c_str(), &file) != 0)
        return 0;
    return static_cast<std::uint64_t>(file.st_nlink);
}

std::filesystem::path makePrivateFolder(std::error_code& error)
{
    std::string name = (std::filesystem::temp_directory_path(error) / "kivo-XXXXXX").string();
    if (error)
        return {};
    // mkdtemp makes it for this user alone.
    if (!::mkdtemp(name.data())) {
        error = {errno, std::generic_category()};
        return {};
    }
    // mkdtemp has replaced the X's in `name` itself.
    return name;
}

} // namespace kivo::store
