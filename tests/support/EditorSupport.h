#pragma once

#include "editor/EditorDialogs.h"

#include <QStringList>

namespace kivo::test {

// The editor's dialogs answered from a script; what they were told is kept.
class ScriptedEditorDialogs : public editor::EditorDialogs {
public:
    void tell(QWidget*, const editor::Message& message) override
    {
        told.append(message.text);
        toldDetails.append(message.details);
    }
    Choice askToSave(QWidget*) override
    {
        ++askedToSave;
        return choice;
    }
    QString phraseFileToOpen(QWidget*, const QString&) override { return fileName; }
    QString textFileToImport(QWidget*, const QString&) override { return fileName; }
    QString textFileToExport(QWidget*, const QString&) override { return fileName; }
    QString phraseFileToSave(QWidget*, const QString&) override { return fileName; }
    QString textToFind(QWidget*, const QString& previous) override
    {
        findAsked.append(previous);
        return findText;
    }
    Change askAboutChange(QWidget*, const editor::Message& message, const QString& clashes, bool canMerge) override
    {
        told.append(message.text);
        toldDetails.append(message.details);
        clashesTold.append(clashes);
        mergeOffered = canMerge;
        return change;
    }

    // The texts told, and beside each the engine's words that a dialog keeps behind its details.
    QStringList told;
    QStringList toldDetails;
    int askedToSave = 0;
    Choice choice = Choice::Cancel;
    // What every file dialog answers; "" is giving up.
    QString fileName;
    // What the search asks answers, and what it offered each time.
    QString findText;
    QStringList findAsked;
    // What the question about another program's change answers, and what it told.
    Change change = Change::Keep;
    QStringList clashesTold;
    bool mergeOffered = false;
};

// The first column of every row of a query on the file, as text ("<null>" for Null), in order.
QStringList columnOf(const QString& file, const QString& sql);

// SQL that fills the questions with 3,000 rows over many pages, and the damage that makes the
// last of those pages unreadable while the file still opens and counts its rows.
extern const QString ManyQuestions;
void damageLastPage(const QString& file);

// Phrases in rowid order, as the oracle reads them.
QStringList questionsOf(const QString& file);
QStringList answersOf(const QString& file);

} // namespace kivo::test
