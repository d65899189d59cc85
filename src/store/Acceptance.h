#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// What is judged of a stranger's phrase file from its own bytes and the files beside it, before the
// engine reads any of it.
namespace kivo::store {

// The most a phrase file's schema may hold, in tables, indexes, views and triggers together, and in
// bytes of their definitions; a larger one is refused before the engine parses any of it, since
// parsing it could take minutes or all memory.
inline constexpr std::int64_t MaxSchemaEntries = 1000;
inline constexpr std::int64_t MaxSchemaBytes = std::int64_t{1024} * 1024;

// The database header's fields that tell which engine may read or write the file.
struct FileHeader {
    std::uint32_t pageSize = 0;
    // The oldest format an engine must know to write the file, and to read it.
    int writeVersion = 0;
    int readVersion = 0;
    std::uint32_t schemaFormat = 0;
    // What this program's engine reads, and writes.
    bool readable() const { return readVersion <= 2 && schemaFormat <= 4; }
    bool writable() const { return writeVersion <= 2; }
};

// The header of the database file, or nothing when the file does not open with one.
std::optional<FileHeader> readHeader(const std::filesystem::path& file);

// The size of a schema, counted from the file's pages.
struct SchemaSize {
    std::int64_t entries = 0;
    std::int64_t bytes = 0;
    bool tooLarge() const { return entries > MaxSchemaEntries || bytes > MaxSchemaBytes; }
};

// Counts the records of the schema, the tree rooted in the file's first page, and the bytes of
// their contents, from the file's own bytes and before the engine parses any of it; it stops as
// soon as the count is past a bound. Nothing when the pages are not such a tree: the engine then
// tells what is wrong with the file.
std::optional<SchemaSize> schemaSize(const std::filesystem::path& file);

// Whether the file beside the database with `suffix` holds a writer's unfinished transaction: the
// journal that rolls it back, or the write-ahead log that holds it.
bool waitsBeside(const std::filesystem::path& file, const char* suffix);

// The database and the file beside it with `suffix`, copied into a folder of this user's own,
// where the engine may recover the copy and the copy be judged before the file itself changes.
// The folder goes with the copy.
class PrivateCopy {
public:
    // Nothing is copied, and `error` says why, when the copy cannot be made.
    PrivateCopy(const std::filesystem::path& file, const char* suffix, std::error_code& error);
    ~PrivateCopy();
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    const std::filesystem::path& file() const { return copy; }

private:
    std::filesystem::path folder;
    std::filesystem::path copy;
};

} // namespace kivo::store
