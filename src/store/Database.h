#pragma once

#include "Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kivo::store {

// What went wrong, and with which file, in words a person can read.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file named `name` in `directory`, matched without regard to case, so that the two spellings
// of the database's name reach one file. When none matches, the path with `name` as given.
std::filesystem::path findInDirectory(const std::filesystem::path& directory, const std::string& name);

class Connection;
class Dynaset;

// An open database file. Opening never creates a file: a missing one is an error.
class Database {
public:
    explicit Database(const std::filesystem::path& path);

    // A cursor over every record of the table, in the engine's order, on the first record if any.
    Dynaset CreateDynaset(const std::string& table);
    const std::filesystem::path& path() const;

private:
    std::shared_ptr<Connection> connection;
};

// An updatable cursor over a whole table. It holds its place by rowid and no statement between
// calls, so other connections can write while it stays open. Each move costs one index seek, which
// also reads the record's fields: they read as they were at the move.
class Dynaset {
public:
    ~Dynaset();
    Dynaset(Dynaset&&) noexcept;
    Dynaset& operator=(Dynaset&&) = delete;

    void MoveFirst();
    void MoveNext();
    bool Eof() const { return !current; }

    // The named field of the current record; Null stays distinct from "".
    Value field(const std::string& name) const;

    // Edits of the current record, written by Update in one transaction.
    void Edit();
    void setField(const std::string& name, Value value);
    void Update();

    // Called between the row's update and its commit; lets a test stop the program there.
    static void setBeforeCommitHook(void (*hook)());

private:
    friend class Database;
    Dynaset(std::shared_ptr<Connection> connection, std::string table, std::vector<std::string> columns);
    std::size_t columnIndex(const std::string& name) const;
    std::optional<std::int64_t> seek(sqlite3_stmt* statement, std::optional<std::int64_t> after);

    std::shared_ptr<Connection> connection;
    std::string table;
    std::vector<std::string> columns;
    std::optional<std::int64_t> current;
    std::vector<Value> record;
    sqlite3_stmt* first = nullptr;
    sqlite3_stmt* next = nullptr;
    std::optional<std::vector<std::pair<std::string, Value>>> edits;
};

// Moves to the next record, and back to the first after the last, so the records come in a cycle.
void advanceWithWrap(Dynaset& cursor);

} // namespace kivo::store
