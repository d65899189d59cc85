#pragma once

#include "Message.h"

#include "store/PhraseList.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QUndoStack;

namespace kivo::editor {

// Why a phrase cannot be kept, or nothing when it can.
std::optional<QString> phraseRefusal(const QString& text);

// True for a phrase without a word: empty, or spaces only.
bool isBlank(const QString& text);

// How a message names a row of the list: "A pergunta" or "A resposta".
QString rowNoun(store::PhraseTable table);

// How a phrase too long to read shows in its place.
QString tooLongText();

// Characters as a person counts them: one for each, whether or not it fits in 16 bits.
int phraseLength(const QString& text);

// A text as a search compares it: without accents, and without regard to case.
QString searchKey(const QString& text);

// One list of the phrase file, numbered from 1 in the oracle's order. It reads its rows a page at a
// time as the view comes to them; every edit goes through the undo stack.
class PhraseModel : public QAbstractTableModel, public store::EditedTable {
    Q_OBJECT

public:
    enum Column { PhraseColumn, LengthColumn };

    // A row as the list holds it. A row read from the file keeps the rowid it was read from, so
    // that a save moves its stored record inside the file, whatever its bytes and its other
    // columns; an edit keeps it too, for the other columns.
    // Packed in few bytes: a list holds millions.
    struct Row {
        QString text;
        std::int64_t source = 0;
        // One more than the place, in the list's kept records, of what the row holds as stored,
        // for when its source no longer does; 0 for none.
        std::uint32_t kept = 0;
        // The save its source stems from, counted round in Generations; a source from before the
        // last save no longer holds.
        std::uint32_t generation : 28 = 0;
        bool sourced : 1 = false;
        // The phrase was written here, typed, imported or pasted as text: it is saved as its text.
        bool written : 1 = false;
        // True while its phrase lies in the file only, at `source`.
        bool unread : 1 = false;
        // Too long to read: it stays as it is in the file.
        bool tooLong : 1 = false;
    };
    static constexpr std::uint32_t Generations = std::uint32_t{1} << 28;
    // What a row held as stored, where its source alone would not tell it after a save: its value,
    // where its text would not write it back byte for byte, and every column of its record, where
    // the table has others beside the phrase.
    struct Kept {
        std::optional<store::Value> exact;
        std::vector<store::Value> record;
    };

    // What a drag of rows carries.
    static const QString RowsMimeType;

    PhraseModel(store::PhraseList& list, store::PhraseTable table, QUndoStack& undo, int pageSize,
                QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Rows dragged within the view are moved, as one step of the history, to where they are dropped.
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // Moves the rows, wherever they are, to stand together before the row `target` (rowCount() for
    // after the last), as one step; false when that changes nothing.
    bool moveRowsTo(const QList<int>& rows, int target);

    store::PhraseTable table() const { return which; }
    QString phrase(int row) const { return textOf(static_cast<std::size_t>(row)); }
    // Too long to read: shown in its place, and saved as it is stored, unless removed.
    bool isTooLong(int row) const;
    // The rows of the list, those not read yet included.
    qint64 totalCount() const;
    // Every phrase of the list in order; the rows not read yet are read a page at a time, not kept.
    // A row that cannot be read throws its StoreError.
    void forEachPhrase(const std::function<void(const QString&)>& visit) const;
    // Why a page of the file could not be read, once one could not: the file is damaged.
    Message damage() const;
    // Why nothing more is read from the file, once another program is found to have written it.
    Message changedElsewhere() const;
    // The rows read from the file so far, and the rows the file held when it was last read or saved.
    qint64 readCount() const { return readable >= 0 ? readable : static_cast<qint64>(readRowids.size()); }
    qint64 fileCount() const { return storedCount; }
    // The rows of the file, as last read or saved, that lie past every row the list has reached.
    qint64 unreachedCount() const { return storedCount - static_cast<qint64>(readRowids.size()); }
    // Reads every row not read yet, in one go: their places at once, their phrases as they are shown.
    void readToEnd();
    // Told how many rows a search has looked through of the whole; false stops it.
    using SearchProgress = std::function<bool(qint64 done, qint64 total)>;
    // The first row after `after` whose phrase contains `text` by searchKey(), going round to the
    // top after the last row, the rows not read yet included; -1 when no row has it, or when the
    // search stopped, by `progress` or at a file changed by another program.
    int find(const QString& text, int after, const SearchProgress& progress = {});
    // The first row written here that has no word, or -1; rows read from the file stay as stored.
    int firstBlankRow() const;
    // A row as the list holds it, its phrase read from the file first if it has not been, and
    // what it holds as stored kept, so that it can come back after a save.
    const Row& rowAt(int row) const;
    // A row written here, with `text` as its phrase.
    static Row writtenRow(const QString& text);
    // `row` with `text` written over its phrase; it keeps the record the phrase belongs to.
    static Row rewritten(Row row, const QString& text);
    // `row` as another list takes it: as its text, since a stored record belongs to its own list.
    static Row asText(const Row& row);

    // The edits themselves, done and undone by the commands of the undo stack.
    void setRow(int row, Row value);
    void placeRows(int row, std::vector<Row> added);
    std::vector<Row> takeRows(int row, int count);
    // Moves the rows first .. first + count - 1 one place up (by -1) or down (by 1).
    void shiftRows(int first, int count, int by);

    const store::LargeVector<std::int64_t>& slotRowids() const override { return readRowids; }
    std::size_t size() const override { return rows.size(); }
    std::optional<std::int64_t> source(std::size_t row) const override;
    // A phrase that cannot be read throws its StoreError, so that nothing is written in its place.
    std::optional<store::Value> newPhrase(std::size_t row) const override;
    const std::vector<store::Value>* record(std::size_t row) const override;
    bool fixed(std::size_t row) const override;
    void saved(store::LargeVector<std::int64_t> rowids) override;
    // What a merge needs of the rows as they were read: each slot's key, 0 where it was not read.
    const store::LargeVector<std::uint64_t>& slotKeys() const { return readKeys; }
    // True while the row holds the stored record of its source unchanged.
    bool holdsSource(int row) const;
    // What a row holds, as it would be written without its source; nothing where that is not known.
    std::optional<store::Value> valueOf(int row) const;
    // Every column of the stored record a row was taken with, if it was kept.
    const std::vector<store::Value>* keptRecord(int row) const;

signals:
    // Rows an edit has just changed, to be shown; a count of 0 is the place of removed rows.
    void edited(int first, int count);
    // A phrase or a page that could not be taken, in words for the user.
    void refused(const Message& message);
    // Another program wrote the file since it was read, as `message` tells: nothing more is read.
    void changedOutside(const Message& message);

private:
    // While rows of the file wait to be read and reading them is safe.
    bool moreToRead() const;
    // Reads up to `limit` rows more.
    void readMore(std::size_t limit);
    // Places, unread, the rows of the slots from `known` on.
    void placeFrom(std::size_t known);
    // The phrase of a row, read from the file first if it has not been.
    const QString& textOf(std::size_t row) const;
    // Reads the phrases of up to `limit` rows from `row` on that are still in the file only.
    void readTexts(std::size_t row, std::size_t limit) const;
    // Fills a row read from the file with what the file holds.
    void take(Row& row, const store::StoredPhrase& stored) const;
    bool current(const Row& row) const { return row.sourced && row.generation == generation; }
    const Kept* keptOf(const Row& row) const { return row.kept ? &kept[row.kept - 1] : nullptr; }
    void tellDamage() { emit refused(damage()); }
    // The file's rows before the first that cannot be read, and why it cannot.
    void setDamage(qint64 before, const store::StoreError& why) const;
    // From now on nothing is read from the file; told once the view has done painting.
    void stopReading(const store::ChangedError& error) const;

    store::PhraseList& list;
    store::PhraseTable which;
    QUndoStack& undo;
    std::size_t pageSize;
    // Phrases are read into the rows as they are wanted, even by a reader that changes nothing.
    mutable store::LargeVector<Row> rows;
    store::LargeVector<std::int64_t> readRowids;
    mutable store::LargeVector<std::uint64_t> readKeys;
    mutable std::vector<Kept> kept;
    bool allRead = false;
    mutable std::optional<store::StoreError> readFailure;
    mutable qint64 readable = -1;
    mutable std::optional<store::ChangedError> changed;
    qint64 storedCount = 0;
    std::uint32_t generation = 0;
};

} // namespace kivo::editor
