#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The one way the engine reaches the file system: a VFS of the program's own over the platform's,
// through which every connection opens. A phrase file may come from anyone, and the files beside
// it with it, so the engine opens and deletes through it only a database it was asked to open and
// that database's own journal, write-ahead log and shared-memory index.
namespace kivo::store::gate {

// The VFS's name for sqlite3_open_v2. The first call registers it, and sets the engine's heap
// limit for the whole process, which no phrase file can make it pass.
const char* vfs();

// The engine's heap limit, in bytes.
inline constexpr long long HeapLimit = 256LL * 1024 * 1024;

// What the gate kept from the engine.
struct Refusal {
    enum class Kind {
        // A journal naming a super-journal: recovering it would make the engine delete that file.
        SuperJournal,
        // A file beside the database that has another name elsewhere, which writing to it would
        // write through.
        Linked,
        // Something beside the database that is not an ordinary file.
        NotRegular,
        // A file that belongs to no database open here.
        Foreign,
    };
    Kind kind;
    // As the engine named it.
    std::string file;
};

// The first refusal the gate made on this thread since the last call, which clears it; nothing
// when it refused nothing. Each connection is used by one thread at a time.
std::optional<Refusal> takeRefusal();

// Whether a connection of this process has the database at `file` open through the gate: what
// lies beside it then is that connection's own.
bool isOpen(const std::filesystem::path& file);

// Why the file beside a database at `path` is kept from the engine, or nothing when it is missing
// or an ordinary file of one name.
std::optional<Refusal::Kind> sideFileFault(const std::filesystem::path& path);

} // namespace kivo::store::gate
