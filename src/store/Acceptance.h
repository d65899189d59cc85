#pragma once

#include "Connection.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

// What is judged of a stranger's phrase file before a program uses it: from its own bytes and the
// files beside it, before the engine reads any of it; then through a view of it that the engine can
// neither write nor recover, its schema and its tables; and, before anything is written to it, its
// every page.
namespace kivo::store {

namespace gate {
struct Refusal;
} // namespace gate

// The tables of a phrase file that hold phrases, each with its phrase column.
inline constexpr std::pair<const char*, const char*> PhraseTables[] = {{"Pergs", "Perg"}, {"Resps", "Resp"}};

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

// Where the file of `connection`, not opened yet, lies and what lies beside it, judged before the
// engine opens anything; a refusal throws StoreError.
void judgePlace(const Connection& connection);

// What a file beside the database of `connection` would have made the engine do, which the gate
// kept it from, in words for the user.
std::string besideWords(const Connection& connection, const gate::Refusal& refusal);

// The name through which the engine opens `file` as it lies, so that it can neither write it nor
// recover it: a URI that no name can add a parameter to.
std::string untouchedUri(const std::filesystem::path& file);

// What an engine message on a schema it could not take says, in Portuguese: the limit passed or
// the thing missing, by name. Nothing for any other message.
std::optional<std::string> schemaFault(const std::string& engine);

// The acceptance checks on `view`, a connection opened for them alone: the format and the size of
// the schema, the schema itself, then the phrase file's tables, there, ordinary, and the phrase
// tables plain. A refusal throws StoreError.
void accept(Connection& view);

// The actual name of the ordinary table `table`, whatever the case of the name asked for; a table
// that is missing, a view, a virtual table or one without rowid is refused by name.
std::string ordinaryTable(Connection& connection, const std::string& table);

// The engine's full quick check of the file: what it found wrong, or nothing when the file is
// sound. Its work grows with the file, not with the file's content; a rule of the file's own that
// makes the check work far beyond that throws WorkError.
std::optional<StoreError> findDamage(Connection& connection);

} // namespace kivo::store
