#include "Gate.h"

#include "Files.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace kivo::store::gate {

namespace {

namespace fs = std::filesystem;

constexpr const char* Name = "kivo-gate";

// The names the engine gives the files beside a database, and those it may delete.
constexpr std::array<std::string_view, 3> SideSuffixes = {"-journal", "-wal", "-shm"};
constexpr std::array<std::string_view, 2> DeletableSuffixes = {"-journal", "-wal"};

// Paths deeper than the platform VFS's own limit still name a file the user can open.
constexpr int MinPathname = 4096;

sqlite3_vfs* below = nullptr;
sqlite3_vfs gateVfs{};

// The first refusal of each thread that has one not yet taken. Not a thread_local: MinGW's runs
// a thread's destructors after it has freed the thread's storage.
class Refusals {
public:
    void keep(const Refusal& refusal)
    {
        std::lock_guard lock(guard);
        kept.try_emplace(std::this_thread::get_id(), refusal);
    }
    std::optional<Refusal> take()
    {
        std::lock_guard lock(guard);
        const auto found = kept.find(std::this_thread::get_id());
        if (found == kept.end())
            return std::nullopt;
        Refusal taken = std::move(found->second);
        kept.erase(found);
        return taken;
    }

private:
    std::mutex guard;
    std::map<std::thread::id, Refusal> kept;
};

Refusals& refusals()
{
    static Refusals all;
    return all;
}

void refuse(Refusal::Kind kind, const char* file)
{
    refusals().keep(Refusal{kind, file ? file : ""});
}

// The databases open through the gate, by the name the engine opened them with, with how many
// connections hold each.
class OpenDatabases {
public:
    void add(const std::string& name)
    {
        std::lock_guard lock(guard);
        ++held[name];
    }
    void remove(const std::string& name)
    {
        std::lock_guard lock(guard);
        if (const auto found = held.find(name); found != held.end() && --found->second == 0)
            held.erase(found);
    }
    // Whether `name` is an open database's own file beside it, with one of `suffixes`.
    template <std::size_t N> bool besideOne(std::string_view name, const std::array<std::string_view, N>& suffixes)
    {
        std::lock_guard lock(guard);
        return std::any_of(suffixes.begin(), suffixes.end(), [&](std::string_view suffix) {
            return name.ends_with(suffix) && held.contains(std::string(name.substr(0, name.size() - suffix.size())));
        });
    }
    bool isOpen(std::string_view name)
    {
        std::lock_guard lock(guard);
        return held.contains(std::string(name));
    }

private:
    std::mutex guard;
    std::unordered_map<std::string, int> held;
};

OpenDatabases& openDatabases()
{
    static OpenDatabases databases;
    return databases;
}

// A file of the gate: the platform's file, which follows it in the same allocation, and for a
// database its name, for the files beside it.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
    std::string database;
    bool indexChecked = false;
};

File* gated(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file);
}

sqlite3_file* real(sqlite3_file* file)
{
    return gated(file)->real;
}

int close(sqlite3_file* file)
{
    File* f = gated(file);
    const int rc = f->real->pMethods->xClose(f->real);
    if (!f->database.empty())
        openDatabases().remove(f->database);
    f->~File();
    return rc;
}

int read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
}

int write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    return real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
}

int truncate(sqlite3_file* file, sqlite3_int64 size)
{
    return real(file)->pMethods->xTruncate(real(file), size);
}

int sync(sqlite3_file* file, int flags)
{
    return real(file)->pMethods->xSync(real(file), flags);
}

int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return real(file)->pMethods->xFileSize(real(file), size);
}

int lock(sqlite3_file* file, int level)
{
    return real(file)->pMethods->xLock(real(file), level);
}

int unlock(sqlite3_file* file, int level)
{
    return real(file)->pMethods->xUnlock(real(file), level);
}

int checkReservedLock(sqlite3_file* file, int* out)
{
    return real(file)->pMethods->xCheckReservedLock(real(file), out);
}

int fileControl(sqlite3_file* file, int op, void* arg)
{
    return real(file)->pMethods->xFileControl(real(file), op, arg);
}

int sectorSize(sqlite3_file* file)
{
    return real(file)->pMethods->xSectorSize(real(file));
}

int deviceCharacteristics(sqlite3_file* file)
{
    return real(file)->pMethods->xDeviceCharacteristics(real(file));
}

int shmMap(sqlite3_file* file, int page, int pageSize, int extend, void volatile** mapped)
{
    File* f = gated(file);
    // The platform's VFS opens the index itself, so it is judged here, before its first use.
    if (!f->indexChecked) {
        const std::string index = f->database + "-shm";
        if (const auto fault = sideFileFault(pathFromUtf8(index))) {
            refuse(*fault, index.c_str());
            return SQLITE_IOERR_SHMOPEN;
        }
        f->indexChecked = true;
    }
    return f->real->pMethods->xShmMap(f->real, page, pageSize, extend, mapped);
}

int shmLock(sqlite3_file* file, int offset, int n, int flags)
{
    return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
}

void shmBarrier(sqlite3_file* file)
{
    real(file)->pMethods->xShmBarrier(real(file));
}

int shmUnmap(sqlite3_file* file, int deleteFlag)
{
    return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
}

int fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pages)
{
    return real(file)->pMethods->xFetch(real(file), offset, amount, pages);
}

int unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    return real(file)->pMethods->xUnfetch(real(file), offset, page);
}

// The methods of a gated file take the version of the platform's, so that the engine asks it for
// nothing the platform's file lacks.
constexpr sqlite3_io_methods methodsOf(int version)
{
    return {version,
            &close,
            &read,
            &write,
            &truncate,
            &sync,
            &fileSize,
            &lock,
            &unlock,
            &checkReservedLock,
            &fileControl,
            &sectorSize,
            &deviceCharacteristics,
            &shmMap,
            &shmLock,
            &shmBarrier,
            &shmUnmap,
            &fetch,
            &unfetch};
}
constexpr std::array<sqlite3_io_methods, 3> Methods = {methodsOf(1), methodsOf(2), methodsOf(3)};

// Whether the engine may open `name` with `flags`; a refusal is kept for the connection's message.
bool mayOpen(const char* name, int flags)
{
    if (flags & SQLITE_OPEN_SUPER_JOURNAL) {
        refuse(Refusal::Kind::SuperJournal, name);
        return false;
    }
    if (!name || !(flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)))
        return true;
    if (!openDatabases().besideOne(name, SideSuffixes)) {
        refuse(Refusal::Kind::Foreign, name);
        return false;
    }
    if (const auto fault = sideFileFault(pathFromUtf8(name))) {
        refuse(*fault, name);
        return false;
    }
    return true;
}

int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    file->pMethods = nullptr;
    if (!mayOpen(name, flags))
        return SQLITE_CANTOPEN;
    auto* f = new (file)
        File{{nullptr}, reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + sizeof(File)), {}, false};
    f->real->pMethods = nullptr;
    const int rc = below->xOpen(below, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (f->real->pMethods)
            f->real->pMethods->xClose(f->real);
        f->~File();
        file->pMethods = nullptr;
        return rc;
    }
    if (name && (flags & SQLITE_OPEN_MAIN_DB)) {
        f->database = name;
        openDatabases().add(f->database);
    }
    f->base.pMethods = &Methods[std::clamp(f->real->pMethods->iVersion, 1, 3) - 1];
    return SQLITE_OK;
}

int remove(sqlite3_vfs*, const char* name, int syncDirectory)
{
    if (!openDatabases().besideOne(name, DeletableSuffixes)) {
        refuse(Refusal::Kind::Foreign, name);
        return SQLITE_IOERR_DELETE;
    }
    return below->xDelete(below, name, syncDirectory);
}

int access(sqlite3_vfs*, const char* name, int flags, int* result)
{
    // What the engine asks of any other file is the name a journal gives its super-journal.
    if (!openDatabases().isOpen(name) && !openDatabases().besideOne(name, SideSuffixes)) {
        refuse(Refusal::Kind::SuperJournal, name);
        *result = 0;
        return SQLITE_OK;
    }
    return below->xAccess(below, name, flags, result);
}

int fullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return below->xFullPathname(below, name, size, out);
}

void* dlOpen(sqlite3_vfs*, const char* name)
{
    return below->xDlOpen(below, name);
}

void dlError(sqlite3_vfs*, int size, char* out)
{
    below->xDlError(below, size, out);
}

void (*dlSym(sqlite3_vfs*, void* library, const char* symbol))()
{
    return below->xDlSym(below, library, symbol);
}

void dlClose(sqlite3_vfs*, void* library)
{
    below->xDlClose(below, library);
}

int randomness(sqlite3_vfs*, int size, char* out)
{
    return below->xRandomness(below, size, out);
}

int sleep(sqlite3_vfs*, int microseconds)
{
    return below->xSleep(below, microseconds);
}

int currentTime(sqlite3_vfs*, double* now)
{
    return below->xCurrentTime(below, now);
}

int lastError(sqlite3_vfs*, int size, char* out)
{
    return below->xGetLastError ? below->xGetLastError(below, size, out) : 0;
}

int currentTimeInt64(sqlite3_vfs*, sqlite3_int64* now)
{
    return below->xCurrentTimeInt64(below, now);
}

void registerGate()
{
    sqlite3_initialize();
    below = sqlite3_vfs_find(nullptr);
    gateVfs = sqlite3_vfs{};
    // Version 2 at most: the system calls of version 3 are the platform's, for its own tests.
    gateVfs.iVersion = std::min(below->iVersion, 2);
    gateVfs.szOsFile = static_cast<int>(sizeof(File)) + below->szOsFile;
    gateVfs.mxPathname = std::max(below->mxPathname, MinPathname);
    gateVfs.zName = Name;
    gateVfs.xOpen = &open;
    gateVfs.xDelete = &remove;
    gateVfs.xAccess = &access;
    gateVfs.xFullPathname = &fullPathname;
    gateVfs.xDlOpen = &dlOpen;
    gateVfs.xDlError = &dlError;
    gateVfs.xDlSym = &dlSym;
    gateVfs.xDlClose = &dlClose;
    gateVfs.xRandomness = &randomness;
    gateVfs.xSleep = &sleep;
    gateVfs.xCurrentTime = &currentTime;
    gateVfs.xGetLastError = &lastError;
    if (gateVfs.iVersion >= 2)
        gateVfs.xCurrentTimeInt64 = &currentTimeInt64;
    sqlite3_vfs_register(&gateVfs, 0);
    sqlite3_hard_heap_limit64(HeapLimit);
}

} // namespace

const char* vfs()
{
    static std::once_flag registered;
    std::call_once(registered, registerGate);
    return Name;
}

std::optional<Refusal> takeRefusal()
{
    return refusals().take();
}

bool isOpen(const std::filesystem::path& file)
{
    vfs();
    // By the engine's own name for it, as the gate keeps the open databases.
    std::string full(static_cast<std::size_t>(gateVfs.mxPathname) + 1, '\0');
    if (fullPathname(&gateVfs, utf8(file).c_str(), static_cast<int>(full.size()), full.data()) != SQLITE_OK)
        return false;
    full.resize(full.find('\0'));
    return openDatabases().isOpen(full);
}

std::optional<Refusal::Kind> sideFileFault(const std::filesystem::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (!fs::exists(status))
        return std::nullopt;
    if (!fs::is_regular_file(status))
        return Refusal::Kind::NotRegular;
    if (nameCount(path) > 1)
        return Refusal::Kind::Linked;
    return std::nullopt;
}

} // namespace kivo::store::gate
