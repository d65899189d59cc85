#pragma once

#include "Merge.h"
#include "PhraseModel.h"
#include "TextLines.h"

#include "store/PhraseList.h"

#include <QObject>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace kivo::editor {

class InsertPhrases;

// An open phrase file with its two lists and their undo history. The operations that can fail
// answer with the reason, in words for the user, and leave the lists as they were.
class PhraseDocument : public QObject {
    Q_OBJECT

public:
    // Rows read at a time, as the view comes to them.
    static constexpr int PageSize = 256;

    // Opens the file as the oracle does; a file the oracle refuses throws its StoreError.
    explicit PhraseDocument(const QString& file, int pageSize = PageSize, QObject* parent = nullptr);

    QString file() const;
    PhraseModel& model(store::PhraseTable table);
    // What the person should know of the file as it opens, or nothing: the columns beside the
    // phrases that the editor does not show.
    std::optional<QString> notice() const;
    QUndoStack& undoStack() { return undo; }

    // Each of these is one step of the undo history.
    void insertAfter(PhraseModel& model, int row, const QStringList& texts);
    // An empty row after `row` for the user to write in.
    void insertEmptyAfter(PhraseModel& model, int row);
    // Takes back the row of insertEmptyAfter() while it is the last step and still empty, so that a
    // row left without a word leaves nothing behind, not even a step to redo; or only forgets it.
    void settleEmptyRow(bool withdraw);
    void remove(PhraseModel& model, const QList<int>& rows);
    // False, and nothing moved, when a row has no place to go.
    bool move(PhraseModel& model, const QList<int>& rows, int by);
    // The rows go to the clipboard, their text to the system's too, one a line; cut also removes them.
    void copy(const PhraseModel& model, const QList<int>& rows);
    void cut(PhraseModel& model, const QList<int>& rows);
    // The rows copied or cut here after `row`, or the lines of another program's text, blank ones
    // skipped; a refusal when there is nothing to paste or a line is too long.
    std::optional<QString> pasteAfter(PhraseModel& model, int row);
    // Copies of the rows, in order, right after the last of them.
    void duplicate(PhraseModel& model, const QList<int>& rows);
    // Told the bytes read of the whole as a long task goes on; false stops it, leaving all as it was.
    using Progress = std::function<bool(qint64 done, qint64 total)>;
    // What an import did: why nothing came in, or how many phrases did and how the file was read.
    struct Imported {
        std::optional<QString> refusal;
        int phrases = 0;
        TextEncoding encoding = TextEncoding::Utf8;
    };
    // The phrases of a text file, one a line, blank lines skipped, after `row`, in whichever of the
    // encodings of TextLines it comes. The file is read as it comes, so a line too long is refused
    // as soon as it is seen.
    Imported importAfter(PhraseModel& model, int row, const QString& path, const Progress& progress = {});

    std::optional<Message> exportTo(const PhraseModel& model, const QString& path) const;

    // The edits applied onto the file as another program left it, worked out, not yet saved.
    struct Merge {
        std::unique_ptr<store::PhraseList> now;
        std::unique_ptr<MergedList> pergs;
        std::unique_ptr<MergedList> resps;
        // Where the edits and the other program's meet, in words; empty when they do not.
        QString clashes;
        // True when the other program changed a phrase, not the look alone.
        bool phrasesChanged = false;
    };
    struct SaveOutcome {
        enum class Kind { Saved, Merged, Refused, ChangedElsewhere, Cancelled };
        Kind kind = Kind::Saved;
        // In words for the user: why it was not saved, or, once saved, what else to know.
        QString message;
        // The row that stopped the save, when one did: a phrase without a word.
        PhraseModel* model = nullptr;
        int row = -1;
        // Where another program wrote the file: the edits worked out onto it, when they could be.
        std::shared_ptr<Merge> merge = nullptr;
        // The engine's own words on the fault that stopped the save, for the dialog's details.
        QString details = {};

        Message told() const { return {message, details}; }
    };
    // `progress` is told how far the save has come and may stop it before it writes. A file that
    // another program changed outside the phrases alone, its look, takes the edits as a merge.
    SaveOutcome save(const store::SaveProgress& progress);
    // The refusal, or nothing once saved.
    std::optional<Message> save();
    // Why the file cannot be saved in place, read-only itself or in a read-only folder, if so.
    std::optional<QString> readOnly() const;
    // Both lists and the file's look into a new phrase file at `path`, which takes the place of any
    // file there only once it is whole; the editor then goes on with it, its history kept. The open
    // file is only read, and refused as save() refuses.
    SaveOutcome saveAs(const QString& path, const store::SaveProgress& progress = {});

    // The merge of the edits onto the file as it is now, or why it cannot be made.
    std::variant<Merge, Message> prepareMerge();
    // Saves the merge into the file; the editor then reads the file again, with a new history.
    SaveOutcome saveMerge(Merge& merge, const store::SaveProgress& progress = {});

private:
    // Why neither list may be written as it stands, a damaged file or a phrase without a word.
    std::optional<SaveOutcome> refusal();

    store::PhraseList list;
    QUndoStack undo;
    PhraseModel pergs;
    PhraseModel resps;
    // The step of the last empty row inserted, until it is settled; the stack owns it.
    InsertPhrases* emptyRow = nullptr;
    // What copy() or cut() took last, from which list, and the text it gave the system's clipboard.
    std::vector<PhraseModel::Row> clipped;
    store::PhraseTable clippedFrom = store::PhraseTable::Pergs;
    QString clippedText;
};

} // namespace kivo::editor
