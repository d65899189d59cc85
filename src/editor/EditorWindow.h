#pragma once

#include "PhraseDocument.h"

#include <QMainWindow>

#include <array>
#include <memory>

class QAction;
class QLabel;
class QTabWidget;
class QTableView;
class QUndoGroup;

namespace kivo::editor {

class EditorDialogs;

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
    QAction* addAction(QMenu* menu, const QString& name, const QString& text, const QList<QKeySequence>& keys,
                       void (EditorWindow::*handler)());
    QTableView* currentView() const;
    PhraseModel* currentModel() const;
    QList<int> selectedRows() const;
    int currentRow() const;
    // An edit still open in a cell is committed before anything else happens.
    void finishEditing();
    // True when nothing unsaved would be lost: saved, discarded, or nothing to lose.
    bool settleChanges();
    // Saves with a progress dialog when it takes long; a refusal is told, and true once saved.
    bool saveDocument();
    void showRows(PhraseModel& model, int first, int count);
    void updateState();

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
};

} // namespace kivo::editor
