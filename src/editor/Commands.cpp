/*
 * Undo commands for a phrase list: rewriting one phrase, inserting and removing rows, and moving
 * rows by one place or to a target. QUndoStack calls redo when a command is pushed, so the
 * constructors only record and the first redo makes the change. A command's row numbers hold only
 * for the list as it stood when the command was made, so undo and redo must follow the stack's
 * order. Commands over several rows work on runs in ascending order, as runsOf builds them.
 */
#include "Commands.h"

#include "PhraseModel.h"

#include <algorithm>

namespace kivo::editor {

// Sorting and dropping duplicates first lets one pass build the runs: rows 5, 2, 3, 3 give {2, 2}
// and {5, 1}. No rows give no runs.
std::vector<RowRun> runsOf(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<RowRun> runs;
    for (int row : rows) {
        if (!runs.empty() && runs.back().first + runs.back().count == row)
            ++runs.back().count;
        else
            runs.push_back({row, 1});
    }
    return runs;
}

EditPhrase::EditPhrase(PhraseModel& model, int row, QString text)
    : QUndoCommand(QStringLiteral("edição")), model(model), row(row), before(model.rowAt(row)), after(std::move(text))
{
}

void EditPhrase::undo()
{
    model.setRow(row, before);
}

void EditPhrase::redo()
{
    // Built from the kept row, not from what the list holds, so each redo gives the same result.
    model.setRow(row, PhraseModel::rewritten(before, after));
}

InsertPhrases::InsertPhrases(PhraseModel& model, int row, const QStringList& texts, const QString& name)
    : QUndoCommand(name), model(model), row(row)
{
    for (const QString& text : texts)
        rows.push_back(PhraseModel::writtenRow(text));
}

InsertPhrases::InsertPhrases(PhraseModel& model, int row, std::vector<PhraseModel::Row> rows, const QString& name)
    : QUndoCommand(name), model(model), row(row), rows(std::move(rows))
{
}

void InsertPhrases::undo()
{
    rows = model.takeRows(row, static_cast<int>(rows.size()));
    // The stack deletes a command that is obsolete once undone.
    setObsolete(dropping);
}

// Asks the list, not the kept rows, so a row that has been given words since no longer counts.
bool InsertPhrases::insertsOneEmptyRow() const
{
    return rows.size() == 1 && row < model.rowCount() && model.phrase(row).isEmpty();
}

void InsertPhrases::redo()
{
    // The rows stay with the command too, for the next redo.
    model.placeRows(row, rows);
}

RemovePhrases::RemovePhrases(PhraseModel& model, std::vector<RowRun> runs, const QString& name)
    : QUndoCommand(name), model(model), runs(std::move(runs))
{
}

void RemovePhrases::undo()
{
    // First run first: each goes back to its old number once the runs above it are in.
    for (std::size_t i = 0; i < runs.size(); ++i)
        model.placeRows(runs[i].first, std::move(removed[i]));
    removed.clear();
}

void RemovePhrases::redo()
{
    // From the last run back, so the earlier runs keep their places.
    removed.assign(runs.size(), {});
    for (std::size_t i = runs.size(); i-- > 0;)
        removed[i] = model.takeRows(runs[i].first, runs[i].count);
}

MoveRows::MoveRows(PhraseModel& model, std::vector<RowRun> runs, int by)
    : QUndoCommand(QStringLiteral("movimento")), model(model), runs(std::move(runs)), by(by)
{
}

void MoveRows::undo()
{
    // The runs now stand `by` places from their recorded rows, so they are looked up there and
    // shifted back.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        model.shiftRows(run->first + by, run->count, -by);
}

void MoveRows::redo()
{
    for (const RowRun& run : runs)
        model.shiftRows(run.first, run.count, by);
}

MoveRowsTo::MoveRowsTo(PhraseModel& model, std::vector<RowRun> runs, int target)
    : QUndoCommand(QStringLiteral("movimento")), model(model), runs(std::move(runs)), target(target)
{
}

void MoveRowsTo::redo()
{
    std::vector<PhraseModel::Row> moving;
    placed = target;
    // From the last run back, so the earlier runs keep their places; the rows come out in order.
    std::vector<std::vector<PhraseModel::Row>> taken(runs.size());
    for (std::size_t i = runs.size(); i-- > 0;) {
        taken[i] = model.takeRows(runs[i].first, runs[i].count);
        // Rows taken from above the target pull it up. Runs {1, 2} and {6, 1} with target 5 give 5
        // - min(2, 4) = 3.
        if (runs[i].first < target)
            placed -= std::min(runs[i].count, target - runs[i].first);
    }
    for (auto& run : taken)
        moving.insert(moving.end(), std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
    count = static_cast<int>(moving.size());
    model.placeRows(placed, std::move(moving));
}

void MoveRowsTo::undo()
{
    // Takes the block out whole and deals it back in run order, each run at its old row.
    std::vector<PhraseModel::Row> moved = model.takeRows(placed, count);
    auto next = moved.begin();
    for (const RowRun& run : runs) {
        model.placeRows(run.first, std::vector<PhraseModel::Row>(std::make_move_iterator(next),
                                                                 std::make_move_iterator(next + run.count)));
        next += run.count;
    }
}

} // namespace kivo::editor
