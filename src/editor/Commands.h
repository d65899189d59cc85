#pragma once

#include "PhraseModel.h"

#include <QStringList>
#include <QUndoCommand>

#include <vector>

namespace kivo::editor {

// Rows next to each other, as an edit takes them.
struct RowRun {
    int first;
    int count;
};

// The runs of the given rows, in ascending order.
std::vector<RowRun> runsOf(QList<int> rows);

class EditPhrase : public QUndoCommand {
public:
    EditPhrase(PhraseModel& model, int row, QString text);
    void undo() override;
    void redo() override;

private:
    PhraseModel& model;
    int row;
    PhraseModel::Row before;
    QString after;
};

class InsertPhrases : public QUndoCommand {
public:
    InsertPhrases(PhraseModel& model, int row, const QStringList& texts, const QString& name);
    // Rows as they were taken, their stored values with them.
    InsertPhrases(PhraseModel& model, int row, std::vector<PhraseModel::Row> rows, const QString& name);
    void undo() override;
    void redo() override;

    // True while it stands for one row that is still empty.
    bool insertsOneEmptyRow() const;
    // Its next undo also takes it out of the history, so that it cannot be redone.
    void dropOnUndo() { dropping = true; }

private:
    PhraseModel& model;
    int row;
    std::vector<PhraseModel::Row> rows;
    bool dropping = false;
};

class RemovePhrases : public QUndoCommand {
public:
    RemovePhrases(PhraseModel& model, std::vector<RowRun> runs, const QString& name = QStringLiteral("remoção"));
    void undo() override;
    void redo() override;

private:
    PhraseModel& model;
    std::vector<RowRun> runs;
    std::vector<std::vector<PhraseModel::Row>> removed;
};

// Moves runs of rows one place up (by -1) or down (by 1); each run must have a row to pass.
class MoveRows : public QUndoCommand {
public:
    MoveRows(PhraseModel& model, std::vector<RowRun> runs, int by);
    void undo() override;
    void redo() override;

private:
    PhraseModel& model;
    std::vector<RowRun> runs;
    int by;
};

// Takes runs of rows out and puts them together before the row `target`, counted before the move.
class MoveRowsTo : public QUndoCommand {
public:
    MoveRowsTo(PhraseModel& model, std::vector<RowRun> runs, int target);
    void undo() override;
    void redo() override;

private:
    PhraseModel& model;
    std::vector<RowRun> runs;
    int target;
    int count = 0;
    // Where the rows stand together after the move.
    int placed = 0;
};

} // namespace kivo::editor
