#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// Paths cross the program as UTF-8, which SQLite and Qt both speak; only the file system's own
// calls take the platform's form, UTF-16 on Windows.
namespace kivo::store {

// With the platform's own separators, as its messages show them.
inline std::filesystem::path pathFromUtf8(std::string_view utf8)
{
    std::filesystem::path path(std::u8string(utf8.begin(), utf8.end()));
    return path.make_preferred();
}

inline std::string utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The folder a file lies in, "." for a bare name.
inline std::filesystem::path folderOf(const std::filesystem::path& file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// Puts the file `from` in the place of `to` in one step, replacing a file already there, as
// std::rename does not on Windows. The system's error when it refuses; none when it is done.
std::error_code replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether this process may write the file or folder, whatever its user may do otherwise.
bool mayWrite(const std::filesystem::path& path);

// The file a path names now, by its volume and its number there: a file put in its place by a
// rename is another. All zero where the path names nothing that can be asked.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What tells one state of a file from another short of reading it: the file the path names, its
// size, and when its content and its record last changed, in nanoseconds. The system sets the
// last on every write, a file copied over this one included, and no program sets it back as a
// copy sets the time of the content. All zero where the path names nothing that can be asked.
struct FileStamp {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const std::filesystem::path& path);

// How many names the file at `path` has in the file system, a link at the path not followed; 0
// where the path names nothing that can be asked.
std::uint64_t nameCount(const std::filesystem::path& path);

// A new folder that only this user may enter, in the system's folder for temporary files. The
// system's error when none can be made.
std::filesystem::path makePrivateFolder(std::error_code& error);

} // namespace kivo::store
