#pragma once

#include "PhraseDocument.h"

#include <QMainWindow>

#include <array>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QTableView;
class QUndoGroup;

namespace kivo::editor {

class EditorDialogs;
class TaskProgress;

// "Frases do Kivo": the questions and the canned answers of one phrase file, a tab each.
class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit EditorWindow(EditorDialogs& dialogs, int pageSize = PhraseDocument::PageSize, QWidget* parent = nullptr);
    ~EditorWindow() override;

    // Opens a phrase file in place of the open one; a file the oracle would refuse is told and
    // leaves the window as it was.
    bool openFile(const QString& path);
    PhraseDocument* document() const { return open.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // An entry of `menu` that calls `handler`, found by tests under `name`.
    QAction* addMenuAction(QMenu* menu, const QString& name, const QString& text, const QList<QKeySequence>& keys,
                           void (EditorWindow::*handler)());
    QTableView* currentView() const;
    // Only while a file is open, as the actions that use it are.
    PhraseModel& currentModel() const;
    QList<int> selectedRows() const;
    int currentRow() const;
    // An edit still open in a cell is committed before anything else happens.
    void finishEditing();
    // True when nothing unsaved would be lost: saved, discarded, or nothing to lose.
    bool settleChanges();
    // Saves into the open file, with a progress dialog when it takes long; tells why it cannot (a
    // read-only file or folder, a refusal, another program's save) and answers true once saved.
    bool saveInPlace();
    // Tells why a save did not take place, with the row that stopped it selected.
    void tellRefusal(const PhraseDocument::SaveOutcome& outcome);
    // Another program wrote the file, as `message` tells: offers to merge the edits onto it and
    // save, the merge worked out already or not, to read it again, or to keep the edits; true once
    // merged and saved.
    bool settleOutsideChange(const Message& message, std::shared_ptr<PhraseDocument::Merge> merge = {});
    bool merged(const PhraseDocument::SaveOutcome& outcome);
    // A progress dialog that shows once a task has taken 0.4 s.
    std::unique_ptr<TaskProgress> progressFor(const QString& label);
    void showRows(PhraseModel& model, int first, int count);
    void updateState();
    // The actions of the file's name, the files opened before, the search and "Salvar como...".
    void addFileAndSearchActions(QMenu* file, QAction* save, QMenu* edit);
    void rememberFile(const QString& path);
    void fillRecentMenu();
    // Looks for `searched` from the row after `after` on, going round.
    void findFrom(int after);

    void openTriggered();
    void saveTriggered();
    void importTriggered();
    void exportTriggered();
    void insertTriggered();
    void removeTriggered();
    void upTriggered();
    void downTriggered();
    void undoTriggered();
    void redoTriggered();
    void nextTabTriggered();
    void previousTabTriggered();
    void moveSelection(int by);
    void saveAsTriggered();
    void recentFileTriggered(const QString& path);
    void findTriggered();
    void findNextTriggered();
    void cutTriggered();
    void copyTriggered();
    void pasteTriggered();
    void duplicateTriggered();

    EditorDialogs& dialogs;
    int pageSize;
    std::unique_ptr<PhraseDocument> open;
    QUndoGroup* history;
    QTabWidget* tabs;
    std::array<QTableView*, 2> views;
    QLabel* status;
    QList<QAction*> editing;
    QAction* undoAction;
    QAction* redoAction;
    QMenu* recentMenu = nullptr;
    QString searched;
    // While the person is asked about another program's change, which every list may find.
    bool askingAboutChange = false;
};

} // namespace kivo::editor
