#pragma once

#include "Value.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kivo::store {

// The longest phrase, or any other text or blob, in bytes, that a program reads from a phrase file
// or writes to it; a longer one cannot be read, and a crafted file cannot make a program hold a
// huge value in memory.
inline constexpr std::size_t MaxPhraseBytes = std::size_t{64} * 1024;

// What went wrong, and with which file: its text in words a person can read, which what() gives
// too, and apart from it the engine's own words on the fault, in English, for the curious, which a
// dialog shows behind its details button.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const std::string& text, std::string details = {}, std::filesystem::path file = {});
    // The same fault with words around its text; its details and its file stay.
    StoreError(const std::string& before, const StoreError& fault, const std::string& after = {});

    std::string text() const { return what(); }
    // Empty when the engine said nothing.
    const std::string& details() const { return engineWords; }
    // The file the text names; empty when it names none.
    const std::filesystem::path& file() const { return named; }

private:
    std::string engineWords;
    std::filesystem::path named;
};

// A statement or a check stopped because it worked far beyond what its job takes; nothing was
// written.
class WorkError : public StoreError {
public:
    using StoreError::StoreError;
};

// One record cannot be read, damaged or too long, while the rest of the file may still serve.
class RowError : public StoreError {
public:
    using StoreError::StoreError;
};

// One record holds a text or a blob past MaxPhraseBytes; the records around it read as usual.
class TooLongError : public RowError {
public:
    using RowError::RowError;
};

// The phrase file of the program in `directory`. Every program on the file asks this one rule, so
// that all of them reach the same file whatever the case of its name: "Kivo.mdb" as spelled when it
// is there, else the first name that matches it without regard to case, in byte order of the
// names; when none does, the path of "Kivo.mdb", which then reads as missing.
std::filesystem::path phraseFile(const std::filesystem::path& directory);

// The limit that every connection sets on the engine's `limit` (SQLITE_LIMIT_...), or 0 for one it
// leaves as the engine has it.
int engineLimit(int limit);

// SQL's names and the phrase file's name compare without case, in ASCII alone, whatever the locale.
std::string asciiLower(std::string text);

// Frees a connection or a statement; a null handle is left alone.
struct Deleter {
    void operator()(sqlite3* db) const;
    void operator()(sqlite3_stmt* statement) const;
};

class Connection;

// One prepared statement of the program's own SQL. Values go in only through bind().
class Statement {
public:
    void bind(int index, const Value& value);
    // True while a row is there to read, false once the statement is done; a failure throws.
    bool step();
    // The value of column `index` of the current row; Null stays distinct from "".
    Value column(int index) const;
    std::int64_t integer(int index) const;
    int columnCount() const;
    // Back to the start with no value bound, so a cached statement holds no lock between uses.
    void reset();

private:
    friend class Connection;
    Statement(Connection& connection, sqlite3_stmt* statement, std::string failure);
    // The size of a text or blob in the current row, refused past MaxPhraseBytes.
    std::size_t checkedSize(int index) const;

    Connection* connection;
    std::unique_ptr<sqlite3_stmt, Deleter> handle;
    // The words that open the message when a step fails.
    std::string failure;
};

// An open phrase file, with every check and protection that a program on the file needs. Opening
// never creates a file: a missing one is an error. Whether the file is accepted (Acceptance.h) is
// decided first, on a view of it through which the engine can neither write nor recover it; where
// a writer's interrupted transaction waits beside it, on a private copy that the engine has
// recovered. A refused file and its folder are left byte for byte as they were. Only an accepted
// file is then opened for use, so that the engine rolls back the interrupted transaction or reads
// its write-ahead log. Every file the engine touches passes the gate (Gate.h). A phrase file may come
// from anyone, so nothing stored in it runs: no trigger fires, no view is read, functions in its
// schema are limited to harmless ones, it cannot be memory-mapped, and its page cache is the
// program's size, whatever the file suggests. Values are at most MaxPhraseBytes long, and a
// statement that works far longer than reading a record takes is stopped, writing nothing.
class Connection {
public:
    enum class Access { ReadWrite, ReadOnly };

    explicit Connection(std::filesystem::path file, Access access = Access::ReadWrite);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // `failure` opens the message when a step of the statement fails; by default it names the file.
    Statement prepare(std::string_view sql, std::string failure = {});
    // Runs statements that take no values and return no rows.
    void exec(const char* sql);
    // Rows changed by the last statement that wrote.
    int changes() const;

    const std::filesystem::path& file() const { return path; }
    // The file that messages name, and its name quoted for them.
    const std::filesystem::path& named() const { return shown; }
    std::string where() const;
    // Words for the engine's result `rc`: Portuguese for those a person may meet, else the
    // engine's own for its last failure.
    std::string message(int rc) const;
    // Why the file can only be read, for a save that is refused.
    std::string readOnlyReason() const;
    // The engine's own words on its last failure, in English; empty when it has none.
    std::string details() const;
    // Throws StoreError with `text`, `details` and the file.
    [[noreturn]] void fail(const std::string& text, std::string details = {}) const;
    // As fail(), with the engine's result in words and its details, but a file that another
    // program holds is told apart from every other failure.
    [[noreturn]] void failOn(int rc, const std::string& what) const;
    // Parses the schema, which tells a database from any other file, and sets the page cache;
    // answers the engine's result.
    int readSchema();

    // For engine calls that the wrapper does not cover; startWork() gives each its budget of work.
    sqlite3* raw() const { return db.get(); }
    void startWork();
    // While it lives, each call into the engine may work `ticks` more than reading a record takes:
    // for a check whose work grows with the file.
    class WiderBudget {
    public:
        WiderBudget(Connection& connection, std::int64_t ticks);
        ~WiderBudget();
        WiderBudget(const WiderBudget&) = delete;
        WiderBudget& operator=(const WiderBudget&) = delete;

    private:
        Connection& connection;
    };

private:
    friend class Statement;
    // The file as it lies, opened for the acceptance checks alone; its messages name `shown`.
    struct Untouched {};
    Connection(std::filesystem::path file, std::filesystem::path shown, Untouched);
    // The file read through the log that a connection of this process keeps beside it.
    struct Live {};
    Connection(std::filesystem::path file, std::filesystem::path shown, Live);
    // A private copy, opened so that the engine recovers the transaction that waits beside it.
    struct Recovering {};
    Connection(std::filesystem::path file, std::filesystem::path shown, Recovering);
    // The file as a writer's interrupted transaction, in the file `suffix` beside it, would leave it.
    void judgeRecovered(const char* suffix);
    void open(const std::string& name, int flags);
    static int progress(void* connection);

    std::filesystem::path path;
    // The file that messages name: a private copy is judged for the file it copies.
    std::filesystem::path shown;
    std::unique_ptr<sqlite3, Deleter> db;
    int workLeft = 0;
    // What startWork() gives; the file's check gets more, since its work grows with the file.
    int budget;
    bool overrun = false;
};

// A write transaction that takes the file's write lock at once, then checks the whole file, so
// that nothing is ever written to a damaged one. It rolls back unless committed.
class Transaction {
public:
    // `Done` is for a file whose every byte was checked since anything but this program's own
    // transactions last wrote it.
    enum class Check { Whole, Done };
    explicit Transaction(Connection& connection, Check check = Check::Whole);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    void rollback();

    Connection& connection;
    bool done = false;
};

} // namespace kivo::store
