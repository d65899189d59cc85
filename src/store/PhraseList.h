#pragma once

#include "Database.h"
#include "Files.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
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

// The file was written by another program since it was opened here; nothing was saved.
class ChangedError : public StoreError {
public:
    using StoreError::StoreError;
};

// The person stopped a save before anything was written.
class SaveCancelled : public StoreError {
public:
    using StoreError::StoreError;
};

// Told how far a save has come, in steps of `total`; answers false to stop it, which it may
// while nothing is written yet.
using SaveProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// One list as an editor holds it: the rows it knows, the slots, by rowid in ascending order, and
// after them the rows it has not reached yet, which come first in the file's order. A save keeps in place
// the most rows it can, gives the others free rowids between them, and moves stored values inside
// the file, so a row nobody edited keeps its bytes whatever they are.
class EditedTable {
public:
    virtual ~EditedTable() = default;
    virtual const std::vector<std::int64_t>& slotRowids() const = 0;
    virtual std::size_t size() const = 0;
    // The slot whose stored value a row holds, unedited; rows may share one.
    virtual std::optional<std::int64_t> source(std::size_t row) const = 0;
    // What a row without a source holds, in UTF-8.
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
    // not end up empty, and no phrase may be longer than the limit. A file that another program
    // wrote since it was opened throws ChangedError, and nothing is written.
    void save(EditedTable& pergs, EditedTable& resps, const SaveProgress& progress = {});
    // Writes both lists, and the first Config row, into a new phrase file at `to` made by `schema`,
    // the SQL of an empty phrase file with one Config row. Rows that hold a stored value and rows
    // not read are copied as they are stored; this file is only read.
    void saveCopy(const EditedTable& pergs, const EditedTable& resps, const std::filesystem::path& to,
                  const std::string& schema);

private:
    // What tells that another program wrote the file: the engine's count of others' commits on
    // this connection, and the file the path names.
    struct Identity {
        std::int64_t dataVersion;
        FileIdentity file;
        bool operator==(const Identity&) const = default;
    };
    Identity identity();

    Database database;
    Identity opened;
};

} // namespace kivo::store
