#pragma once

#include "Message.h"

#include <QString>

class QWidget;

namespace kivo::editor {

// What the editor asks of a person, behind one seam so that tests can answer from a script.
class EditorDialogs {
public:
    enum class Choice { Save, Discard, Cancel };
    // What to do with the edits of a file that another program wrote meanwhile.
    enum class Change { Merge, Reload, Keep };

    virtual ~EditorDialogs() = default;
    virtual void tell(QWidget* parent, const Message& message) = 0;
    // Unsaved changes are about to be lost.
    virtual Choice askToSave(QWidget* parent) = 0;
    // A file's name, or "" when the person gave up.
    virtual QString phraseFileToOpen(QWidget* parent, const QString& folder) = 0;
    virtual QString textFileToImport(QWidget* parent, const QString& folder) = 0;
    virtual QString textFileToExport(QWidget* parent, const QString& suggestion) = 0;
    virtual QString phraseFileToSave(QWidget* parent, const QString& suggestion) = 0;
    // The text to look for, starting from `previous`, or "" when the person gave up.
    virtual QString textToFind(QWidget* parent, const QString& previous) = 0;
    // Another program wrote the file, as `message` tells. Merging applies the edits onto the file
    // as it is now, where `clashes` tells, in words, where they meet the other program's; empty
    // when they do not. Without `canMerge`, only reading the file again or keeping the edits.
    virtual Change askAboutChange(QWidget* parent, const Message& message, const QString& clashes, bool canMerge) = 0;
};

// Qt's own dialogs, in Portuguese.
class QtDialogs : public EditorDialogs {
public:
    void tell(QWidget* parent, const Message& message) override;
    Choice askToSave(QWidget* parent) override;
    QString phraseFileToOpen(QWidget* parent, const QString& folder) override;
    QString textFileToImport(QWidget* parent, const QString& folder) override;
    QString textFileToExport(QWidget* parent, const QString& suggestion) override;
    QString phraseFileToSave(QWidget* parent, const QString& suggestion) override;
    QString textToFind(QWidget* parent, const QString& previous) override;
    Change askAboutChange(QWidget* parent, const Message& message, const QString& clashes, bool canMerge) override;
};

} // namespace kivo::editor
