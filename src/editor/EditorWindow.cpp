/*
 * The main window of the phrase editor: two tabbed tables, menus and a toolbar over one open
 * PhraseDocument at a time. The menu handlers first close an open cell editor, then ask the
 * document to do the work; the undo history and the models' signals lead back to updateState,
 * showRows and settleOutsideChange, which bring the window up to date. Index 0 of Tables, `views`
 * and the tabs is the questions list and index 1 the answers, so the three must keep the same
 * order. Many handlers use `open` unchecked, because updateState disables their actions while no
 * document is open.
 */
#include "EditorWindow.h"

#include "EditorDialogs.h"

#include <QAbstractItemDelegate>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QUndoGroup>

#include <limits>

namespace kivo::editor {

namespace {

const store::PhraseTable Tables[2] = {store::PhraseTable::Pergs, store::PhraseTable::Resps};
// The steps of a progress dialog's bar, and the size of a text file whose import shows one.
constexpr int ProgressSteps = 1000;
// 4 << 20 is 4194304 bytes, or 4 MiB.
constexpr qint64 ProgressBytes = qint64{4} << 20;

} // namespace

// A cancellable progress dialog, shown once its task has taken `delay` milliseconds, however much
// of it is left.
class TaskProgress {
public:
    TaskProgress(QWidget* parent, const QString& label, int delay, const QString& name)
        : dialog(label, QStringLiteral("Cancelar"), 0, ProgressSteps, parent), delay(delay)
    {
        dialog.setObjectName(name);
        dialog.setWindowTitle(QStringLiteral("Frases do Kivo"));
        // Once shown, the dialog blocks input to the window under it, so the events handled in
        // advance() cannot start another edit in the middle of the task.
        dialog.setWindowModality(Qt::WindowModal);
        // Shown here at its time, not sooner on Qt's guess of how long the task takes.
        dialog.setMinimumDuration(std::numeric_limits<int>::max());
        // Qt would otherwise reset and hide the dialog when the bar reaches its end; here it stays
        // until this object is destroyed.
        dialog.setAutoReset(false);
        since.start();
    }

    // Moves the bar to `done` of `total`; false once the person has cancelled. Shown, it paints and
    // takes "Cancelar" ten times a second, which costs the task little.
    bool advance(qint64 done, qint64 total)
    {
        // Between updates a call costs no more than a clock reading and a flag. `told` starts at
        // -Frame, so the first call goes through: 0 < -100 + 100 is false.
        if (since.elapsed() < told + Frame)
            return !dialog.wasCanceled();
        told = since.elapsed();
        // The delay is checked only inside a call, so a task that does not report does not bring
        // the dialog up. With a delay of 0 the first call shows it.
        if (!dialog.isVisible() && told >= delay)
            dialog.show();
        // A total of 0 would divide by zero, so the bar stays at its start. Multiplying before
        // dividing keeps the fraction: 1 of 4 gives 1 * 1000 / 4 = 250.
        dialog.setValue(total == 0 ? 0 : static_cast<int>(done * ProgressSteps / total));
        // The task holds the thread that runs the event loop, so the dialog gets its turn to paint
        // and to take a click here.
        if (dialog.isVisible())
            QCoreApplication::processEvents();
        return !dialog.wasCanceled();
    }
    // As a save tells its progress.
    store::SaveProgress saving()
    {
        // The function holds `this`, so the TaskProgress must outlive the save it is handed to.
        // Callers reset it after the save has returned.
        return [this](std::uint64_t done, std::uint64_t total) {
            return advance(static_cast<qint64>(done), static_cast<qint64>(total));
        };
    }

private:
    // Milliseconds between two updates, hence ten a second.
    static constexpr qint64 Frame = 100;

    QProgressDialog dialog;
    QElapsedTimer since;
    int delay;
    // When the dialog was last told, from the start.
    qint64 told = -Frame;
};

namespace {

// The cell editor takes a phrase as long as the store keeps; longer ones are refused with a message.
class PhraseDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // One past the limit, so that an overlong text arrives still too long and can be refused,
        // where a limit of exactly MaxPhraseBytes would quietly cut off its end. An editor that is
        // not a line edit is left as it is.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(static_cast<int>(store::MaxPhraseBytes) + 1);
        return editor;
    }
};

// `keys`, then the platform's standard keys for `standard` that are not among them.
QList<QKeySequence> withStandard(QList<QKeySequence> keys, QKeySequence::StandardKey standard)
{
    // Each key goes in once and the given ones stay in front, because an action's first shortcut
    // is the one its menu entry shows.
    for (const QKeySequence& key : QKeySequence::keyBindings(standard)) {
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

// Where the recent files are kept: the user's settings of "Frases do Kivo".
const QString Organization = QStringLiteral("Kivo");
const QString Application = QStringLiteral("Frases do Kivo");
const QString RecentFilesKey = QStringLiteral("arquivosRecentes");
// Eight entries keep the number before each name to one digit, which fillRecentMenu uses as the
// entry's mnemonic.
constexpr int RecentFiles = 8;

// Ctrl+Home and Ctrl+End select the row they reach, as the page keys do, so that Delete and the
// moves act on the row the cursor shows; Ctrl+End reaches the last row of the file, read or not.
class PhraseView : public QTableView {
public:
    using QTableView::QTableView;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        // The model may hold only the rows read so far, and the base class would stop at the last
        // of those. Reading the rest has to come first, since the base class works out the last
        // row from the model.
        if (action == MoveEnd && modifiers & Qt::ControlModifier) {
            if (auto* phrases = qobject_cast<PhraseModel*>(model()))
                phrases->readToEnd();
        }
        return QTableView::moveCursor(action, modifiers);
    }

    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override
    {
        if (event && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            const bool jump = key->key() == Qt::Key_Home || key->key() == Qt::Key_End || key->key() == Qt::Key_PageUp ||
                              key->key() == Qt::Key_PageDown;
            if (jump && key->modifiers() & Qt::ControlModifier) {
                // In an extended selection Qt moves the cursor without selecting while Ctrl is
                // held, so the base class is shown the same key without Ctrl. Shift is kept, so
                // Ctrl+Shift+End still extends the selection to the end.
                const QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ControlModifier);
                return QTableView::selectionCommand(index, &plain);
            }
        }
        return QTableView::selectionCommand(index, event);
    }
};

QTableView* makeView(const QString& name, QWidget* parent)
{
    auto* view = new PhraseView(parent);
    view->setObjectName(name);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    // A view does not own its delegate; making the view its parent is what deletes it in time.
    view->setItemDelegate(new PhraseDelegate(view));
    view->setWordWrap(false);
    view->setAlternatingRowColors(true);
    // Rows of one height, so a list of a million rows lays out at once.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    view->horizontalHeader()->setHighlightSections(false);
    // Rows dragged within the list move to where they are dropped.
    view->setDragDropMode(QAbstractItemView::InternalMove);
    // A drop lands between rows instead of overwriting the row under the pointer.
    view->setDragDropOverwriteMode(false);
    view->setDefaultDropAction(Qt::MoveAction);
    return view;
}

} // namespace

// Builds the window with no document. The views have no model until openFile gives them one, and
// the updateState at the end disables the actions that need a document.
EditorWindow::EditorWindow(EditorDialogs& dialogs, int pageSize, QWidget* parent)
    : QMainWindow(parent), dialogs(dialogs), pageSize(pageSize), history(new QUndoGroup(this)),
      tabs(new QTabWidget(this)), status(new QLabel(this))
{
    setObjectName(QStringLiteral("EditorWindow"));
    // Qt shows its modified mark at [*] while setWindowModified is on, so each title set later has
    // to carry the marker too.
    setWindowTitle(QStringLiteral("Frases do Kivo[*]"));
    setWindowIcon(QIcon(QStringLiteral(":/images/kivo-frases.png")));
    resize(760, 560);

    tabs->setObjectName(QStringLiteral("tabs"));
    // This order decides which list a tab index means, and must match Tables.
    views = {makeView(QStringLiteral("questionsView"), tabs), makeView(QStringLiteral("answersView"), tabs)};
    tabs->addTab(views[0], QStringLiteral("&Perguntas"));
    tabs->addTab(views[1], QStringLiteral("&Respostas"));
    setCentralWidget(tabs);
    status->setObjectName(QStringLiteral("status"));
    statusBar()->addWidget(status, 1);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&Arquivo"));
    addMenuAction(file, QStringLiteral("openAction"), QStringLiteral("&Abrir..."),
                  QKeySequence::keyBindings(QKeySequence::Open), &EditorWindow::openTriggered);
    QAction* save = addMenuAction(file, QStringLiteral("saveAction"), QStringLiteral("&Salvar"),
                                  QKeySequence::keyBindings(QKeySequence::Save), &EditorWindow::saveTriggered);
    file->addSeparator();
    QAction* import = addMenuAction(file, QStringLiteral("importAction"), QStringLiteral("&Importar..."), {},
                                    &EditorWindow::importTriggered);
    QAction* exportAction = addMenuAction(file, QStringLiteral("exportAction"), QStringLiteral("&Exportar..."), {},
                                          &EditorWindow::exportTriggered);
    file->addSeparator();
    // Goes through closeEvent, so unsaved changes are asked about here as well.
    QAction* quit = file->addAction(QStringLiteral("Sai&r"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcuts(QKeySequence::Quit);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Editar"));
    undoAction = addMenuAction(edit, QStringLiteral("undoAction"), QStringLiteral("&Desfazer"),
                               QKeySequence::keyBindings(QKeySequence::Undo), &EditorWindow::undoTriggered);
    redoAction = addMenuAction(edit, QStringLiteral("redoAction"), QStringLiteral("Re&fazer"),
                               QKeySequence::keyBindings(QKeySequence::Redo), &EditorWindow::redoTriggered);
    edit->addSeparator();
    QAction* insert = addMenuAction(edit, QStringLiteral("insertAction"), QStringLiteral("&Inserir"),
                                    {QKeySequence(Qt::Key_Insert)}, &EditorWindow::insertTriggered);
    QAction* remove = addMenuAction(edit, QStringLiteral("removeAction"), QStringLiteral("&Remover"),
                                    QKeySequence::keyBindings(QKeySequence::Delete), &EditorWindow::removeTriggered);
    QAction* up = addMenuAction(edit, QStringLiteral("upAction"), QStringLiteral("&Subir"),
                                {QKeySequence(Qt::CTRL | Qt::Key_Up)}, &EditorWindow::upTriggered);
    QAction* down = addMenuAction(edit, QStringLiteral("downAction"), QStringLiteral("D&escer"),
                                  {QKeySequence(Qt::CTRL | Qt::Key_Down)}, &EditorWindow::downTriggered);
    QAction* cut = addMenuAction(edit, QStringLiteral("cutAction"), QStringLiteral("Recort&ar"),
                                 QKeySequence::keyBindings(QKeySequence::Cut), &EditorWindow::cutTriggered);
    QAction* copy = addMenuAction(edit, QStringLiteral("copyAction"), QStringLiteral("&Copiar"),
                                  QKeySequence::keyBindings(QKeySequence::Copy), &EditorWindow::copyTriggered);
    QAction* paste = addMenuAction(edit, QStringLiteral("pasteAction"), QStringLiteral("C&olar"),
                                   QKeySequence::keyBindings(QKeySequence::Paste), &EditorWindow::pasteTriggered);
    QAction* duplicate = addMenuAction(edit, QStringLiteral("duplicateAction"), QStringLiteral("D&uplicar"),
                                       {QKeySequence(Qt::CTRL | Qt::Key_D)}, &EditorWindow::duplicateTriggered);
    // X11's standard keys for Delete include Ctrl+D, which here duplicates; a key bound twice
    // would do neither.
    QList<QKeySequence> removeKeys = remove->shortcuts();
    removeKeys.removeAll(duplicate->shortcut());
    remove->setShortcuts(removeKeys);
    edit->addSeparator();
    // Qt's standard keys for the previous tab name Backtab, which no keyboard has; the keys a
    // person presses come first, so the menu shows them.
    addMenuAction(edit, QStringLiteral("nextTabAction"), QStringLiteral("Próxima a&ba"),
                  withStandard({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
                               QKeySequence::NextChild),
                  &EditorWindow::nextTabTriggered);
    addMenuAction(
        edit, QStringLiteral("previousTabAction"), QStringLiteral("Aba an&terior"),
        withStandard({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
                     QKeySequence::PreviousChild),
        &EditorWindow::previousTabTriggered);
    // The actions that make sense only with a document open; updateState switches them together. A
    // new action whose handler uses `open` unchecked belongs in this list.
    editing = {save, import, exportAction, insert, remove, up, down, cut, copy, paste, duplicate};
    // Has to follow the assignment above: it appends three actions to `editing`, which a later
    // assignment would throw away.
    addFileAndSearchActions(file, save, edit);

    QToolBar* bar = addToolBar(QStringLiteral("Frases"));
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* action : {insert, remove, up, down})
        bar->addAction(action);
    bar->addSeparator();
    bar->addAction(save);

    // The group passes on the signals of whichever stack is active, so these connections serve
    // each document opened later and are made just once.
    connect(history, &QUndoGroup::canUndoChanged, this, &EditorWindow::updateState);
    connect(history, &QUndoGroup::canRedoChanged, this, &EditorWindow::updateState);
    connect(history, &QUndoGroup::cleanChanged, this, &EditorWindow::updateState);
    connect(history, &QUndoGroup::indexChanged, this, &EditorWindow::updateState);
    for (QTableView* view : views) {
        // Escape leaves a new row that has no word yet as if Insert had never been pressed.
        connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
                [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                    // RevertModelCache is the hint Qt's delegate sends when Escape closes the
                    // editor. Other ways of closing pass false.
                    if (open)
                        open->settleEmptyRow(hint == QAbstractItemDelegate::RevertModelCache);
                });
    }
    // Connected after the tabs were added, so adding them does not run it. The focus follows the
    // tab, so that keys act on the list just shown.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        QTableView* view = views[static_cast<std::size_t>(tab)];
        view->setFocus();
        // A list with no current row gets its first one, so that keys and commands have a row to
        // work on. The model is null until a file is opened.
        if (!view->currentIndex().isValid() && view->model() && view->model()->rowCount() > 0)
            view->setCurrentIndex(view->model()->index(0, PhraseModel::PhraseColumn));
    });
    updateState();
}

EditorWindow::~EditorWindow()
{
    // Its undo stack leaves the history while the window's state is still whole.
    open.reset();
}

// Adds the entries whose place depends on `save`: the recent files go just before it and "Salvar
// como" just after. The search actions go to the end of the edit menu.
void EditorWindow::addFileAndSearchActions(QMenu* file, QAction* save, QMenu* edit)
{
    recentMenu = new QMenu(QStringLiteral("Arquivos rece&ntes"), file);
    recentMenu->setObjectName(QStringLiteral("recentMenu"));
    file->insertMenu(save, recentMenu);
    auto* saveAs = new QAction(QStringLiteral("Salvar &como..."), this);
    saveAs->setObjectName(QStringLiteral("saveAsAction"));
    saveAs->setShortcuts(withStandard({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, QKeySequence::SaveAs));
    connect(saveAs, &QAction::triggered, this, &EditorWindow::saveAsTriggered);
    const QList<QAction*> entries = file->actions();
    // The entry after `save` is the one to insert before. If `save` were the last, value() would
    // give null, and insertAction appends on null.
    file->insertAction(entries.value(entries.indexOf(save) + 1), saveAs);
    fillRecentMenu();

    edit->addSeparator();
    QAction* find = addMenuAction(edit, QStringLiteral("findAction"), QStringLiteral("&Localizar..."),
                                  QKeySequence::keyBindings(QKeySequence::Find), &EditorWindow::findTriggered);
    QAction* findNext = addMenuAction(edit, QStringLiteral("findNextAction"), QStringLiteral("Localizar a &próxima"),
                                      withStandard({QKeySequence(Qt::Key_F3)}, QKeySequence::FindNext),
                                      &EditorWindow::findNextTriggered);
    editing.append({saveAs, find, findNext});
}

// The menu owns the action; the pointer is returned for callers that also put it in the toolbar or
// in `editing`.
QAction* EditorWindow::addMenuAction(QMenu* menu, const QString& name, const QString& text,
                                     const QList<QKeySequence>& keys, void (EditorWindow::*handler)())
{
    auto* action = menu->addAction(text);
    action->setObjectName(name);
    action->setShortcuts(keys);
    connect(action, &QAction::triggered, this, handler);
    return action;
}

// Replaces the open document. The new one is built before the window is touched, so a file that
// cannot be opened is told and leaves the present document in place, with false returned. Unsaved
// edits are not asked about here: a caller that must not lose them runs settleChanges first.
bool EditorWindow::openFile(const QString& path)
{
    std::unique_ptr<PhraseDocument> document;
    try {
        document = std::make_unique<PhraseDocument>(path, pageSize);
    } catch (const store::StoreError& error) {
        dialogs.tell(this, messageOf(error));
        return false;
    }
    for (std::size_t i = 0; i < views.size(); ++i) {
        PhraseModel& model = document->model(Tables[i]);
        // The view makes a selection model for each model it is given, and leaves the old one.
        std::unique_ptr<QItemSelectionModel> previous(views[i]->selectionModel());
        // `previous` deletes the old selection model at the end of this pass, when the view no
        // longer uses it.
        views[i]->setModel(&model);
        QHeaderView* header = views[i]->horizontalHeader();
        // The header has sections only once a model is set, so the modes are given after setModel,
        // and again for each model.
        header->setSectionResizeMode(PhraseModel::PhraseColumn, QHeaderView::Stretch);
        // Not each list need have the length column, and the header must not be asked about a
        // section it lacks.
        if (model.columnCount() > PhraseModel::LengthColumn) {
            header->setSectionResizeMode(PhraseModel::LengthColumn, QHeaderView::Fixed);
            header->resizeSection(PhraseModel::LengthColumn, 70);
        }
        // The connections end with the model that sends them, so the old document's need no
        // disconnecting and capturing the model by reference holds as long as the signal can come.
        connect(&model, &PhraseModel::edited, this,
                [this, &model](int first, int count) { showRows(model, first, count); });
        connect(&model, &PhraseModel::refused, this, [this](const Message& message) {
            dialogs.tell(this, message);
            updateState();
        });
        // No merge is prepared at this point; settleOutsideChange prepares one itself.
        connect(&model, &PhraseModel::changedOutside, this,
                [this](const Message& message) { settleOutsideChange(message); });
        // The status line shows how many rows there are, so it has to follow rows coming and
        // going.
        connect(&model, &QAbstractItemModel::rowsInserted, this, &EditorWindow::updateState);
        connect(&model, &QAbstractItemModel::rowsRemoved, this, &EditorWindow::updateState);
        // A first page that could not be read was refused before anyone listened.
        if (const Message damage = model.damage(); !damage.isEmpty())
            dialogs.tell(this, damage);
        if (model.rowCount() > 0) {
            views[i]->setCurrentIndex(model.index(0, PhraseModel::PhraseColumn));
            views[i]->selectRow(0);
        }
    }
    // The new stack becomes active while the old document still exists. The old stack takes itself
    // out of the group when it is destroyed.
    history->addStack(&document->undoStack());
    history->setActiveStack(&document->undoStack());
    // The old models leave the views before the document that holds them goes.
    open = std::move(document);
    setWindowTitle(QStringLiteral("%1 — Frases do Kivo[*]").arg(QFileInfo(open->file()).fileName()));
    tabs->setCurrentIndex(0);
    views[0]->setFocus();
    updateState();
    // Reached only after a successful opening, so a path that failed does not enter the list here.
    rememberFile(path);
    // Told last, when the window already shows the new document behind the message. Neither a
    // notice nor a read-only file makes the opening fail.
    if (const auto notice = open->notice())
        dialogs.tell(this, *notice);
    if (const auto reason = open->readOnly())
        dialogs.tell(this, *reason);
    return true;
}

// Puts the path at the head of the stored list. Removing it first keeps it there once, so opening
// a file again moves it to the top, and the absolute form lets different relative paths to it
// count as one entry.
void EditorWindow::rememberFile(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QSettings settings(Organization, Application);
    QStringList files = settings.value(RecentFilesKey).toStringList();
    files.removeAll(absolute);
    files.prepend(absolute);
    while (files.size() > RecentFiles)
        files.removeLast();
    settings.setValue(RecentFilesKey, files);
    fillRecentMenu();
}

void EditorWindow::fillRecentMenu()
{
    recentMenu->clear();
    const QStringList files = QSettings(Organization, Application).value(RecentFilesKey).toStringList();
    for (int i = 0; i < files.size(); ++i) {
        QString name = QDir::toNativeSeparators(files[i]);
        // An ampersand in a file name is doubled, so that Qt shows it instead of taking the next
        // letter as a mnemonic.
        QAction* action = recentMenu->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(name.replace(QLatin1Char('&'), QLatin1String("&&"))));
        // The path is captured by value because `files` is gone by the time the entry is chosen.
        connect(action, &QAction::triggered, this, [this, file = files[i]] { recentFileTriggered(file); });
    }
    recentMenu->setEnabled(!files.isEmpty());
}

QTableView* EditorWindow::currentView() const
{
    return views[static_cast<std::size_t>(std::max(tabs->currentIndex(), 0))];
}

// Needs an open document.
PhraseModel& EditorWindow::currentModel() const
{
    return open->model(Tables[static_cast<std::size_t>(std::max(tabs->currentIndex(), 0))]);
}

// Falls back on the current row when nothing is selected, so a command still acts where the cursor
// is. The rows come in the selection model's order, not sorted, and there are none when there is
// no current row either.
QList<int> EditorWindow::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : currentView()->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty() && currentView()->currentIndex().isValid())
        rows.append(currentView()->currentIndex().row());
    return rows;
}

// The row after which new rows go. Without a current row it is the last one in the model, and in
// an empty list -1, so that an insert after it lands on row 0.
int EditorWindow::currentRow() const
{
    const QModelIndex current = currentView()->currentIndex();
    return current.isValid() ? current.row() : currentView()->model()->rowCount() - 1;
}

// Text in an open cell editor has not reached the model yet. Handlers call this first, so that
// what they save, move or search includes it and their row numbers are read after the list has
// settled.
void EditorWindow::finishEditing()
{
    for (QTableView* view : views) {
        // The only widget a cell ever holds is its open editor.
        if (QWidget* editor = view->indexWidget(view->currentIndex())) {
            // The commit must come before the close, which would otherwise drop the text. The
            // close also runs the constructor's connection, which settles a new row left empty.
            emit view->itemDelegate()->commitData(editor);
            emit view->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
}

// True when the document may be closed or replaced: it has no unsaved edits, they were just saved,
// or the person gives them up. The cell editor is finished first, since its text may be the only
// change.
bool EditorWindow::settleChanges()
{
    finishEditing();
    if (!open || open->undoStack().isClean())
        return true;
    switch (dialogs.askToSave(this)) {
    case EditorDialogs::Choice::Save:
        return saveInPlace();
    case EditorDialogs::Choice::Discard:
        // Nothing is discarded yet; the edits go when the caller replaces the document or closes
        // the window.
        return true;
    case EditorDialogs::Choice::Cancel:
        break;
    }
    return false;
}

std::unique_ptr<TaskProgress> EditorWindow::progressFor(const QString& label)
{
    // A task done within 400 ms shows no dialog, so short saves and searches do not flicker.
    return std::make_unique<TaskProgress>(this, label, 400, QStringLiteral("progress"));
}

// True only when the edits have reached the file, plainly or merged. A cancel, a refusal and a
// reload all give false, so settleChanges does not go on to close the window or open another file.
bool EditorWindow::saveInPlace()
{
    if (const auto reason = open->readOnly()) {
        dialogs.tell(this, *reason);
        return false;
    }
    using Kind = PhraseDocument::SaveOutcome::Kind;
    auto progress = progressFor(QStringLiteral("Salvando as frases..."));
    const auto outcome = open->save(progress->saving());
    // Takes the progress dialog away before a message or question can come up.
    progress.reset();
    switch (outcome.kind) {
    case Kind::Saved:
        return true;
    case Kind::Merged:
        return merged(outcome);
    case Kind::Cancelled:
        return false;
    case Kind::ChangedElsewhere:
        // Hands on the merge the save may have prepared, so that it is not prepared a second time.
        return settleOutsideChange(outcome.told(), outcome.merge);
    case Kind::Refused:
        tellRefusal(outcome);
        break;
    }
    return false;
}

// The file as the merge left it, read again, and what the merge did told.
bool EditorWindow::merged(const PhraseDocument::SaveOutcome& outcome)
{
    // This replaces the document, and the undo history with it. `outcome` is the caller's own
    // object, so it is still valid afterwards.
    openFile(open->file());
    statusBar()->showMessage(outcome.message, 8000);
    return true;
}

// Lets the person choose what happens to the edits after another program wrote the file. It is
// reached from a save, which may bring a `ready` merge, and from a model's signal, which brings
// none. Only a finished merge returns true; after a reload the edits are gone without having been
// saved, so that is false too.
bool EditorWindow::settleOutsideChange(const Message& message, std::shared_ptr<PhraseDocument::Merge> ready)
{
    // The dialogs below run an event loop, in which a model may report the change again. The flag
    // keeps a second question from opening over the first.
    if (askingAboutChange || !open)
        return false;
    askingAboutChange = true;
    // Clears the flag on each way out, an exception included.
    auto asked = qScopeGuard([this] { askingAboutChange = false; });
    finishEditing();
    Message why = message;
    if (!ready) {
        auto prepared = open->prepareMerge();
        // The result is either a merge or a message telling why there is none. The reason is then
        // added to the question, which is asked without the merge button.
        if (auto* made = std::get_if<PhraseDocument::Merge>(&prepared)) {
            ready = std::make_shared<PhraseDocument::Merge>(std::move(*made));
        } else {
            const Message& unmerged = std::get<Message>(prepared);
            why.text += QStringLiteral("\nNão é possível mesclar: ") + unmerged.text;
            // A line break only where there is text on both sides of it.
            if (!why.details.isEmpty() && !unmerged.details.isEmpty())
                why.details += u'\n';
            why.details += unmerged.details;
        }
    }
    switch (dialogs.askAboutChange(this, why, ready ? ready->clashes : QString(), ready != nullptr)) {
    case EditorDialogs::Change::Merge: {
        auto progress = progressFor(QStringLiteral("Salvando as frases..."));
        const auto outcome = open->saveMerge(*ready, progress->saving());
        progress.reset();
        // A cancelled merge was the person's own doing and needs no message; other failures are
        // told. Either way the edits stay in the window.
        if (outcome.kind != PhraseDocument::SaveOutcome::Kind::Merged) {
            if (outcome.kind != PhraseDocument::SaveOutcome::Kind::Cancelled)
                tellRefusal(outcome);
            return false;
        }
        return merged(outcome);
    }
    case EditorDialogs::Change::Reload:
        // The edits are dropped without a further question, as the dialog has just said they would
        // be.
        openFile(open->file());
        break;
    case EditorDialogs::Change::Keep:
        break;
    }
    updateState();
    return false;
}

void EditorWindow::tellRefusal(const PhraseDocument::SaveOutcome& outcome)
{
    // Shows the phrase first, so that it can be seen behind the message. An outcome without a
    // model points at no row.
    if (outcome.model)
        showRows(*outcome.model, outcome.row, 1);
    dialogs.tell(this, outcome.told());
}

// Brings rows of either list into view, switching to its tab and selecting them. The range is cut
// to the rows there are: in a list of 10, first 8 and count 5 select rows 8 and 9, while first 10
// and count 0, past the end, select row 9.
void EditorWindow::showRows(PhraseModel& model, int first, int count)
{
    // The model is recognised by its address; one that is not the first list's is taken to be the
    // second's.
    const std::size_t tab = &model == &open->model(Tables[0]) ? 0 : 1;
    tabs->setCurrentIndex(static_cast<int>(tab));
    QTableView* view = views[tab];
    if (model.rowCount() == 0)
        return;
    const int top = std::min(first, model.rowCount() - 1);
    const int bottom = std::min(first + std::max(count, 1), model.rowCount()) - 1;
    view->setCurrentIndex(model.index(top, PhraseModel::PhraseColumn));
    // Comes after setCurrentIndex, which changes the selection itself and would undo a range
    // selected before it.
    view->selectionModel()->select(QItemSelection(model.index(top, 0), model.index(bottom, model.columnCount() - 1)),
                                   QItemSelectionModel::ClearAndSelect);
    view->scrollTo(model.index(top, PhraseModel::PhraseColumn));
}

// Works everything out afresh from the document and the history, so it may be called at any time
// and as often as signals ask for it.
void EditorWindow::updateState()
{
    setWindowModified(open && !open->undoStack().isClean());
    for (QAction* action : editing)
        action->setEnabled(open != nullptr);
    // These two follow the history rather than `editing`, because an open document may have
    // nothing to undo or redo.
    undoAction->setEnabled(history->canUndo());
    redoAction->setEnabled(history->canRedo());
    if (!open) {
        status->setText(QStringLiteral("Nenhum arquivo de frases aberto."));
        return;
    }
    // Groups digits in the Brazilian way, so 1234567 reads 1.234.567.
    const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
    // A damaged list counts the rows that could be read of those the file holds.
    const auto counted = [&portuguese](const PhraseModel& model, const QString& noun) {
        if (model.damage().isEmpty())
            return QStringLiteral("%1 %2s").arg(portuguese.toString(model.totalCount()), noun);
        return QStringLiteral("%1 de %2 %3s lidas")
            .arg(portuguese.toString(model.readCount()), portuguese.toString(model.fileCount()), noun);
    };
    // Giving arg() all three texts at once replaces the markers in one pass, so a "%2" in the
    // file's path is not taken for a marker.
    status->setText(QStringLiteral("%1    %2, %3")
                        .arg(QDir::toNativeSeparators(open->file()),
                             counted(open->model(Tables[0]), QStringLiteral("pergunta")),
                             counted(open->model(Tables[1]), QStringLiteral("resposta"))));
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    // An event not accepted keeps the window open, which happens when the person cancels or the
    // save does not succeed.
    event->setAccepted(settleChanges());
}

void EditorWindow::openTriggered()
{
    // Even after "Descartar" the edits remain until openFile succeeds, so giving up in the file
    // dialog loses nothing.
    if (!settleChanges())
        return;
    const QString folder = open ? QFileInfo(open->file()).absolutePath() : QString();
    const QString path = dialogs.phraseFileToOpen(this, folder);
    if (!path.isEmpty())
        openFile(path);
}

void EditorWindow::saveTriggered()
{
    finishEditing();
    saveInPlace();
    updateState();
}

void EditorWindow::importTriggered()
{
    finishEditing();
    const QString path = dialogs.textFileToImport(this, QFileInfo(open->file()).absolutePath());
    if (path.isEmpty())
        return;
    // A file this large takes a moment; nothing reaches the file before a save, so it can stop at any point.
    std::unique_ptr<TaskProgress> progress;
    // Stays empty for a smaller file, which is imported without progress.
    PhraseDocument::Progress report;
    if (QFileInfo(path).size() >= ProgressBytes) {
        progress = std::make_unique<TaskProgress>(
            this, QStringLiteral("Importando as frases de \"%1\"...").arg(QFileInfo(path).fileName()), 0,
            QStringLiteral("importProgress"));
        // With a delay of 0 this call shows the dialog at once, before the import makes its first
        // report.
        progress->advance(0, 1);
        // Holds a plain pointer, so `progress` must not be reset before the import has returned.
        report = [bar = progress.get()](qint64 done, qint64 total) { return bar->advance(done, total); };
    }
    const auto imported = open->importAfter(currentModel(), currentRow(), path, report);
    progress.reset();
    if (imported.refusal) {
        dialogs.tell(this, *imported.refusal);
        return;
    }
    if (imported.phrases == 0)
        return;
    // How the file was read, for a text whose accents would show wrong in another encoding.
    const QString count = imported.phrases == 1 ? QStringLiteral("1 frase importada")
                                                : QStringLiteral("%1 frases importadas").arg(imported.phrases);
    statusBar()->showMessage(QStringLiteral("%1 de \"%2\", lido como %3.")
                                 .arg(count, QFileInfo(path).fileName(), encodingName(imported.encoding)),
                             8000);
}

void EditorWindow::exportTriggered()
{
    finishEditing();
    // The suggested name follows the list in the current tab, and the folder is that of the open
    // file.
    const QString name = currentModel().table() == store::PhraseTable::Pergs ? QStringLiteral("perguntas.txt")
                                                                             : QStringLiteral("respostas.txt");
    const QString path = dialogs.textFileToExport(this, QFileInfo(open->file()).absoluteDir().filePath(name));
    if (path.isEmpty())
        return;
    if (const auto refusal = open->exportTo(currentModel(), path))
        dialogs.tell(this, *refusal);
}

void EditorWindow::insertTriggered()
{
    // Closing the editor can settle an earlier empty row, so the place for the new one is worked
    // out only afterwards.
    finishEditing();
    PhraseModel& model = currentModel();
    // With row 4 current the new row is 5; in an empty list -1 + 1 gives row 0.
    const int row = currentRow() + 1;
    open->insertEmptyAfter(model, row - 1);
    // Opens the editor on the new row at once. When it closes, the constructor's connection
    // settles the row if it is still empty.
    currentView()->edit(model.index(row, PhraseModel::PhraseColumn));
}

void EditorWindow::removeTriggered()
{
    finishEditing();
    open->remove(currentModel(), selectedRows());
}

void EditorWindow::upTriggered()
{
    moveSelection(-1);
}

void EditorWindow::downTriggered()
{
    moveSelection(1);
}

// `by` is -1 for up and 1 for down.
void EditorWindow::moveSelection(int by)
{
    finishEditing();
    open->move(currentModel(), selectedRows(), by);
}

void EditorWindow::cutTriggered()
{
    finishEditing();
    open->cut(currentModel(), selectedRows());
}

void EditorWindow::copyTriggered()
{
    finishEditing();
    open->copy(currentModel(), selectedRows());
}

void EditorWindow::pasteTriggered()
{
    finishEditing();
    if (const auto refusal = open->pasteAfter(currentModel(), currentRow()))
        dialogs.tell(this, *refusal);
}

void EditorWindow::duplicateTriggered()
{
    finishEditing();
    open->duplicate(currentModel(), selectedRows());
}

void EditorWindow::undoTriggered()
{
    // Without this the editor could stay open over a row that the undo changes or takes away.
    finishEditing();
    history->undo();
}

void EditorWindow::redoTriggered()
{
    finishEditing();
    history->redo();
}

void EditorWindow::nextTabTriggered()
{
    finishEditing();
    tabs->setCurrentIndex((tabs->currentIndex() + 1) % tabs->count());
}

void EditorWindow::previousTabTriggered()
{
    finishEditing();
    // Adding the count keeps the sum from going below zero: from tab 0 of 2 it is (0 + 2 - 1) % 2
    // = 1, where -1 % 2 would be -1 in C++.
    tabs->setCurrentIndex((tabs->currentIndex() + tabs->count() - 1) % tabs->count());
}

void EditorWindow::saveAsTriggered()
{
    finishEditing();
    // Unlike saveInPlace, this does not ask readOnly() first, so a document that cannot be saved
    // in place can still be tried under another name.
    const QString path = dialogs.phraseFileToSave(this, open->file());
    if (path.isEmpty())
        return;
    using Kind = PhraseDocument::SaveOutcome::Kind;
    auto progress = progressFor(QStringLiteral("Salvando as frases em \"%1\"...").arg(QFileInfo(path).fileName()));
    const auto outcome = open->saveAs(path, progress->saving());
    progress.reset();
    switch (outcome.kind) {
    case Kind::Saved:
    case Kind::Merged:
        // The window goes on with the new file, where the edits now stand, and their history.
        setWindowTitle(QStringLiteral("%1 — Frases do Kivo[*]").arg(QFileInfo(open->file()).fileName()));
        // The document names its new file by now, so the recent list gets that one.
        rememberFile(open->file());
        updateState();
        // A save that succeeded may still have something to tell.
        if (!outcome.message.isEmpty())
            dialogs.tell(this, outcome.told());
        break;
    case Kind::ChangedElsewhere:
        settleOutsideChange(outcome.told(), outcome.merge);
        break;
    case Kind::Cancelled:
        break;
    case Kind::Refused:
        tellRefusal(outcome);
        break;
    }
}

void EditorWindow::recentFileTriggered(const QString& path)
{
    if (!settleChanges())
        return;
    // openFile has already told why it failed. A file that still exists stays in the list, as it
    // may open another time.
    if (openFile(path) || QFileInfo::exists(path))
        return;
    // A file that is gone is offered no more.
    QSettings settings(Organization, Application);
    QStringList files = settings.value(RecentFilesKey).toStringList();
    // `path` is the text the menu entry was made from, so it matches the stored one exactly.
    files.removeAll(path);
    settings.setValue(RecentFilesKey, files);
    fillRecentMenu();
}

void EditorWindow::findTriggered()
{
    finishEditing();
    const QString text = dialogs.textToFind(this, searched);
    if (text.isEmpty())
        return;
    searched = text;
    // The search starts at the row the cursor is on.
    const QModelIndex current = currentView()->currentIndex();
    // findFrom looks after the row it is given, so one less takes in the cursor's own row: from
    // row 7 it passes 6, and from row 0 it passes -1, the start of the list.
    findFrom(current.isValid() ? current.row() - 1 : -1);
}

void EditorWindow::findNextTriggered()
{
    finishEditing();
    // With nothing searched for yet, this asks for a text as "Localizar" does.
    if (searched.isEmpty()) {
        findTriggered();
        return;
    }
    // Begins after the cursor's row, so that the match just found does not come up again at once.
    findFrom(currentRow());
}

void EditorWindow::findFrom(int after)
{
    PhraseModel& model = currentModel();
    auto progress = progressFor(QStringLiteral("Localizando \"%1\"...").arg(searched));
    bool stopped = false;
    // Returning false stops the search. `stopped` remembers that the person did it, since a
    // negative row alone would look like a text not found.
    const int row = model.find(searched, after, [&](qint64 done, qint64 total) {
        stopped = !progress->advance(done, total);
        return !stopped;
    });
    progress.reset();
    if (row < 0) {
        // A search stopped by the person, or at a file another program changed, which is told apart.
        if (!stopped && model.changedElsewhere().isEmpty())
            dialogs.tell(this, QStringLiteral("Nenhuma frase contém \"%1\".").arg(searched));
        return;
    }
    showRows(model, row, 1);
    // A hit at or before the starting row means the search went past the end: starting after row 7
    // it may find row 3, or row 7 itself when that is the only match.
    if (row <= after)
        statusBar()->showMessage(QStringLiteral("A busca chegou ao fim da lista e continuou do início."), 4000);
}

} // namespace kivo::editor
