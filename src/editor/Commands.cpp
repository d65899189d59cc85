#include "Commands.h"

#include "PhraseModel.h"

#include <algorithm>

namespace kivo::editor {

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
    : QUndoCommand(QStringLiteral("edição")), model(model), row(row), before(model.phrase(row)), after(std::move(text))
{
}

void EditPhrase::undo()
{
    model.setPhrase(row, before);
}

void EditPhrase::redo()
{
    model.setPhrase(row, after);
}

InsertPhrases::InsertPhrases(PhraseModel& model, int row, QStringList texts, const QString& name)
    : QUndoCommand(name), model(model), row(row), texts(std::move(texts))
{
}

void InsertPhrases::undo()
{
    model.removePhrases(row, static_cast<int>(texts.size()));
    // The stack deletes a command that is obsolete once undone.
    setObsolete(dropping);
}

bool InsertPhrases::insertsOneEmptyRow() const
{
    return texts.size() == 1 && row < model.rowCount() && model.phrase(row).isEmpty();
}

void InsertPhrases::redo()
{
    model.insertPhrases(row, texts);
}

RemovePhrases::RemovePhrases(PhraseModel& model, std::vector<RowRun> runs)
    : QUndoCommand(QStringLiteral("remoção")), model(model), runs(std::move(runs))
{
}

void RemovePhrases::undo()
{
    for (std::size_t i = 0; i < runs.size(); ++i)
        model.insertPhrases(runs[i].first, removed[i]);
    removed.clear();
}

void RemovePhrases::redo()
{
    // From the last run back, so the earlier runs keep their places.
    removed.assign(runs.size(), {});
    for (std::size_t i = runs.size(); i-- > 0;)
        removed[i] = model.removePhrases(runs[i].first, runs[i].count);
}

MoveRows::MoveRows(PhraseModel& model, std::vector<RowRun> runs, int by)
    : QUndoCommand(QStringLiteral("movimento")), model(model), runs(std::move(runs)), by(by)
{
}

void MoveRows::undo()
{
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        model.shiftRows(run->first + by, run->count, -by);
}

void MoveRows::redo()
{
    for (const RowRun& run : runs)
        model.shiftRows(run.first, run.count, by);
}

} // namespace kivo::editor
