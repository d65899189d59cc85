#pragma once

#include "Connection.h"
#include "Value.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kivo::store {

class Dynaset;

// An open database file. Opening never creates a file: a missing one is an error.
class Database {
public:
    explicit Database(const std::filesystem::path& path);

    // A cursor over every record of the table, in the engine's order, on the first record if any.
    // Given `phrase`, a cursor over the table's phrases: a record whose field `phrase` is Null holds
    // none, and every move passes over it, MoveFirst too.
    Dynaset CreateDynaset(const std::string& table, const std::string& phrase = {});
    const std::filesystem::path& path() const;
    Connection& connection() const { return *shared; }

private:
    std::shared_ptr<Connection> shared;
};

// An updatable cursor over a whole table. It holds its place by rowid and no statement between
// calls, so other connections can write while it stays open. Each move costs one index seek, which
// also reads the record's fields: they read as they were at the move. A move to a record that
// cannot be read throws RowError and leaves the cursor where it was; only MoveNext passes over a
// record that is merely too long, on to the next one that can be read.
// Naming rule: what the old data-access objects had as members keeps their names (CreateDynaset,
// MoveFirst, MoveNext, EOF as Eof, Edit, Update); the rest is camelCase, the field access too, which
// the old code wrote as the record set indexed by the field's name.
class Dynaset {
public:
    void MoveFirst();
    void MoveNext();
    bool Eof() const { return !current; }
    // Why the last move passed over records, the first of them told, or nothing when it did not.
    const std::optional<StoreError>& passedOver() const { return skipped; }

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
    std::string readFailure() const;
    std::optional<std::int64_t> seek(Statement& statement, std::optional<std::int64_t> after);
    // As seek(), past every record that holds no phrase.
    std::optional<std::int64_t> seekPhrase(Statement& statement, std::optional<std::int64_t> after);
    // As seekPhrase() with `next`, past every record that is too long to read as well.
    std::optional<std::int64_t> seekReadable(std::optional<std::int64_t> after);
    friend void advanceWithWrap(Dynaset& cursor);

    std::shared_ptr<Connection> connection;
    std::string table;
    std::vector<std::string> columns;
    // The field whose Null means no phrase, for a cursor over phrases.
    std::optional<std::size_t> phraseColumn;
    std::optional<std::int64_t> current;
    std::vector<Value> record;
    Statement first;
    Statement next;
    // The first rowid from a given one on, with no field read, to pass over a record that cannot be.
    Statement rowidFrom;
    std::optional<StoreError> skipped;
    std::optional<std::vector<std::pair<std::string, Value>>> edits;
};

// Moves to the next record, and back to the first after the last, so the records come in a cycle;
// records too long to read, and those that hold no phrase, drop out of the cycle, and passedOver()
// tells of them.
void advanceWithWrap(Dynaset& cursor);

} // namespace kivo::store
