#pragma once

#include "Database.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kivo::store {

// The two lists the oracle reads in rowid order: its questions and its canned answers.
enum class PhraseTable { Pergs, Resps };

struct StoredPhrase {
    std::int64_t rowid;
    std::string text;
};

struct PhrasePage {
    std::vector<StoredPhrase> phrases;
    // Why the page ends at a row that cannot be read, damaged or too long; the rows before it stand.
    std::optional<std::string> failure;
};

// One list as an editor holds it. The rows it has read are slots, by rowid in ascending order; the
// rows it holds now stand in those slots in order, so a move only swaps what two slots hold, and
// only an insert or a removal shifts the rows after it. The rows not read yet are left as they are.
class EditedTable {
public:
    virtual ~EditedTable() = default;
    virtual const std::vector<std::int64_t>& slotRowids() const = 0;
    virtual std::size_t size() const = 0;
    // The rowid a row was read from, while it still holds what it held there.
    virtual std::optional<std::int64_t> source(std::size_t row) const = 0;
    virtual std::string text(std::size_t row) const = 0;
    // Told once the save is committed: the rowid at which each row now lies.
    virtual void saved(std::vector<std::int64_t> rowids) = 0;
};

// The phrase file opened for editing, checked as the oracle checks it when it starts.
class PhraseList {
public:
    explicit PhraseList(const std::filesystem::path& file);

    const std::filesystem::path& file() const { return database.path(); }

    // Up to `limit` phrases after the rowid `after` (from the first without one), in rowid order.
    // A Null phrase reads as "".
    PhrasePage read(PhraseTable table, std::optional<std::int64_t> after, std::size_t limit);
    std::int64_t count(PhraseTable table);
    // Adds to `rowids` the rowids after `after` (from the first without one), in order, with no phrase
    // read; a page that cannot be read throws, leaving some added.
    void appendRowids(PhraseTable table, std::optional<std::int64_t> after, std::vector<std::int64_t>& rowids);

    // Writes both lists in one transaction that leaves every other table alone; the lists must
    // not end up empty, and no phrase may be longer than the limit.
    void save(EditedTable& pergs, EditedTable& resps);
    // Writes both lists, and the first Config row, into a new phrase file at `to` made by `schema`,
    // the SQL of an empty phrase file with one Config row. Rows that hold what they were read from
    // and rows not read are copied as they are stored; this file is only read.
    void saveCopy(const EditedTable& pergs, const EditedTable& resps, const std::filesystem::path& to,
                  const std::string& schema);

private:
    Database database;
};

} // namespace kivo::store
