#pragma once

#include "Database.h"
#include "Files.h"
#include "LargePages.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kivo::store {

// The two lists the oracle reads in rowid order: its questions and its canned answers.
enum class PhraseTable { Pergs, Resps };

// What tells two stored values apart, their type included, without keeping them; never 0, which
// means no key, nor TooLongKey.
std::uint64_t valueKey(const Value& value);
// The key of every value too long to read: such rows tell apart by their place alone.
inline constexpr std::uint64_t TooLongKey = 1;

struct StoredPhrase {
    std::int64_t rowid;
    // In UTF-8; "" for Null and for a phrase too long to read.
    std::string text;
    // The value as stored, where its text would not write it back byte for byte: a BLOB, a number,
    // Null, or text that is not UTF-8.
    std::optional<Value> exact;
    std::uint64_t key = TooLongKey;
    // Longer than a phrase may be: it is not read, and it stays where it is in the file.
    bool tooLong = false;
};

struct PhrasePage {
    std::vector<StoredPhrase> phrases;
    // Why the page ends at a row that cannot be read, damaged; the rows before it stand.
    std::optional<StoreError> failure;
};

// A row as a merge sees it: where it lies and what it holds, by key.
struct StoredKey {
    std::int64_t rowid;
    std::uint64_t key;
};

// The file was written by another program since it was read here; nothing was read or saved.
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
// the most rows it can, gives the others free rowids between them, and moves stored records inside
// the file, so a row nobody edited keeps its bytes, and every row its other columns, whatever they are.
class EditedTable {
public:
    virtual ~EditedTable() = default;
    virtual const LargeVector<std::int64_t>& slotRowids() const = 0;
    virtual std::size_t size() const = 0;
    // The slot whose stored record a row takes: whole, or but its phrase when newPhrase() gives one.
    // Rows may share one.
    virtual std::optional<std::int64_t> source(std::size_t row) const = 0;
    // What a row writes as its phrase, or nothing to keep its source's.
    virtual std::optional<Value> newPhrase(std::size_t row) const = 0;
    // Every column of the stored record that a row without a source was taken from, in the table's
    // order, when it was kept; nothing takes the table's defaults beside the phrase.
    virtual const std::vector<Value>* record(std::size_t row) const = 0;
    // A row whose stored value is too long to read, which the engine cannot move either.
    virtual bool fixed(std::size_t row) const = 0;
    // Told once the save is committed: the rowid at which each row now lies.
    virtual void saved(LargeVector<std::int64_t> rowids) = 0;
};

// The phrase file opened for editing, checked as the oracle checks it when it starts. Whatever
// reads rows, and every save, first makes sure that the file is still the one read here; once it
// is not, nothing more is read from it or written to it through this list.
class PhraseList {
public:
    explicit PhraseList(const std::filesystem::path& file);

    const std::filesystem::path& file() const { return database.path(); }

    // Whether a read gives each phrase's key, which a search has no use for.
    enum class Keys { With, Without };
    // Up to `limit` phrases after the rowid `after` (from the first without one), in rowid order.
    // A Null phrase reads as "".
    PhrasePage read(PhraseTable table, std::optional<std::int64_t> after, std::size_t limit, Keys keys = Keys::With);
    std::int64_t count(PhraseTable table);
    // Adds to `rowids` the rowids after `after` (from the first without one), in order, with no
    // phrase read; a page that cannot be read throws, leaving some added.
    void appendRowids(PhraseTable table, std::optional<std::int64_t> after, LargeVector<std::int64_t>& rowids);
    // Every row of the list in rowid order, with the key of its value.
    std::vector<StoredKey> keys(PhraseTable table);
    // Every column of the record at `rowid`, in the table's order.
    std::vector<Value> record(PhraseTable table, std::int64_t rowid);
    // The names of the table's columns beside its phrase, which the editor does not show.
    const std::vector<std::string>& otherColumns(PhraseTable table) const;
    // True once another program is found to have written the file since it was read here.
    bool changedElsewhere() const { return changed; }
    // True while a save or a copy is under way, which reads meanwhile would see half done.
    bool busy() const;

    // Writes both lists in one transaction that leaves every other table alone; the lists must
    // not end up empty, and no phrase may be longer than the limit. A file that another program
    // wrote since it was read throws ChangedError, and nothing is written.
    void save(EditedTable& pergs, EditedTable& resps, const SaveProgress& progress = {});
    // Writes both lists, and the first Config row, into a new phrase file at `to` made by `schema`,
    // the SQL of an empty phrase file with one Config row, at rowids 1, 2, 3... in order; its
    // messages name it `shown`, the file it is made to become. Rows that hold a stored value and
    // rows not read are copied as they are stored, their phrase alone; this file is only read, and
    // one that another program wrote since throws ChangedError before anything is made.
    void saveCopy(const EditedTable& pergs, const EditedTable& resps, const std::filesystem::path& to,
                  const std::filesystem::path& shown, const std::string& schema, const SaveProgress& progress = {});

private:
    // What tells that another program wrote the file: the engine's count of others' commits on
    // this connection, the file's stamp, and the header the engine keeps in its first 100 bytes,
    // whose change counter every writer moves on.
    struct Fingerprint {
        std::int64_t dataVersion = 0;
        FileStamp file;
        std::array<unsigned char, 100> header{};
        bool operator==(const Fingerprint&) const = default;
    };
    // Read inside a transaction, which keeps every other writer of the engine out meanwhile.
    Fingerprint fingerprint();
    // Throws ChangedError, for good, once the file is not the one read here.
    void checkUnchanged();
    // After this connection's own commit: the file as it left it, unless another program wrote in
    // between, which `version`, the engine's count as the commit began, tells; true when it did not.
    bool settle(std::int64_t version);
    // A read transaction, that first checks that the file is still the one read here.
    class Reading;

    // How a phrase table is made beside its phrase.
    struct Shape {
        std::vector<std::string> others;
        int columns = 1;
        int phrase = 0;
        // The column that is the rowid itself, if one is.
        std::optional<int> rowidColumn;
    };

    struct RowidRun {
        std::int64_t first;
        std::int64_t count;
    };
    // What is made ready in the background as the file opens, on a connection of its own, one task
    // after the other: the questions' rowids, then, once the window has had a moment to itself,
    // the answers' and a check of the whole file. A save waits for that check, hurrying it, and
    // then need not check the file again.
    struct Prepared {
        std::mutex guard;
        std::condition_variable changed;
        // The rowids of each list, as runs of rowids one after another, so that a reader of every
        // rowid need not go through the file again; given up (none) where they lie too far apart
        // to be kept in few runs.
        std::array<bool, 2> read{};
        std::array<std::optional<std::vector<RowidRun>>, 2> runs;
        bool checked = false;
        // The file as it was when the check found it sound, if it did.
        std::optional<FileStamp> sound;
        bool hurry = false;
        bool stopping = false;
        // The connection at work, for stopping to interrupt, while it is open.
        sqlite3* working = nullptr;
    };
    static void prepare(const std::filesystem::path& file, FileStamp stamp, const std::shared_ptr<Prepared>& into);
    // The thread of that work, stopped and joined as it goes: ending the editor ends it at once.
    class Preparing {
    public:
        Preparing() = default;
        Preparing(std::shared_ptr<Prepared> state, std::thread thread);
        Preparing(Preparing&& other) noexcept = default;
        Preparing& operator=(Preparing&& other) noexcept;
        ~Preparing() { stop(); }

    private:
        void stop() noexcept;

        std::shared_ptr<Prepared> state;
        std::thread thread;
    };
    // Hurries that work and waits for its end: the file as the check found it sound, if it did.
    std::optional<FileStamp> finishPreparing();

    Database database;
    std::array<Shape, 2> shapes;
    std::optional<Fingerprint> known;
    bool changed = false;
    std::shared_ptr<Prepared> prepared = std::make_shared<Prepared>();
    Preparing preparing;
};

} // namespace kivo::store
