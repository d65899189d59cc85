// "Frases do Kivo" as a performer drives it: from the keyboard, through its menus, and closing it.
#include "editor/EditorWindow.h"
#include "store/Appearance.h"
#include "support/EditorSupport.h"
#include "support/StoreSupport.h"
#include "translations/QtTranslations.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace kivo;
using editor::EditorDialogs;
using editor::EditorWindow;
using editor::PhraseModel;
using store::PhraseTable;
using test::questionsOf;

namespace {

// The questions FiveSql writes, in the same order. Tests compare both the list on screen and the
// list in the file with it, so the two constants must be changed together.
const QStringList Five = {"um", "dois", "três", "quatro", "cinco"};
// The answer expected in the first row of the answers tab. FiveSql rewrites only the questions, so
// this text comes from the answers the test database starts with.
const QString FirstAnswer = QStringLiteral("Hum... as brumas do além estão espessas esta noite.");
// Only Pergs is replaced, which leaves the answers and the look in Config as the test database has
// them.
const QString FiveSql = QStringLiteral("DELETE FROM Pergs; INSERT INTO Pergs(Perg) VALUES ('um'), ('dois'), ('três'), "
                                       "('quatro'), ('cinco');");

// The editor shown over a fresh phrase file, with scripted dialogs.
struct Editor {
    explicit Editor(const QString& sql = FiveSql, int pageSize = editor::PhraseDocument::PageSize)
        : database(sql), window(dialogs, pageSize)
    {
        // The result is not checked here. A refusal shows up in dialogs.told, which the tests
        // compare when they expect silence.
        window.openFile(database.file());
        window.show();
        // press() sends keys to QApplication::focusWidget(), which is null while no window of the
        // application is active.
        QApplication::setActiveWindow(&window);
    }

    // These lookups go by object name and return null when nothing has it. The callers use the
    // result directly, so renaming a widget or an action in the window crashes a test instead of
    // failing a comparison.
    QTableView* view(const char* name) { return window.findChild<QTableView*>(QLatin1String(name)); }
    QTabWidget* tabs() { return window.findChild<QTabWidget*>(QStringLiteral("tabs")); }
    QAction* action(const char* name) { return window.findChild<QAction*>(QLatin1String(name)); }
    // Gives -1 when the view has no current row.
    int currentRow() { return view("questionsView")->currentIndex().row(); }
    QList<int> selected()
    {
        QList<int> rows;
        for (const QModelIndex& index : view("questionsView")->selectionModel()->selectedRows())
            rows.append(index.row());
        // A selection model promises no order for its rows, so they are sorted to make the
        // comparison with a fixed list hold.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // The entries' texts as the menu holds them, top to bottom, with the ampersand that marks the
    // mnemonic still in them.
    QStringList recent()
    {
        QStringList files;
        for (QAction* action : window.findChild<QMenu*>(QStringLiteral("recentMenu"))->actions())
            files.append(action->text());
        return files;
    }
    // Needs an open document: after a refused first file document() is null.
    PhraseModel& questions() { return window.document()->model(PhraseTable::Pergs); }
    // Reads the model, unsaved edits included, and reads the questions whichever tab is in front.
    // What is on disk is read separately with questionsOf().
    QStringList shown()
    {
        QStringList phrases;
        for (int row = 0; row < questions().rowCount(); ++row)
            phrases.append(questions().phrase(row));
        return phrases;
    }
    // Keys as a person presses them, each to whatever has the focus; "type:" types text.
    void press(const QStringList& keys)
    {
        for (const QString& key : keys) {
            // Splitting on an empty separator gives one string per character plus an empty one at
            // each end: "type:nova" becomes "", "n", "o", "v", "a", "". The loop skips the empty
            // ones.
            const QStringList strokes =
                key.startsWith(QLatin1String("type:")) ? key.mid(5).split(QString()) : QStringList{key};
            for (const QString& stroke : strokes) {
                if (stroke.isEmpty())
                    continue;
                // The focus is looked up again for each stroke because a stroke can move it. After
                // "Insert" the new row's cell editor has the focus, so the letters that follow
                // must go there and not to the table.
                QWidget* focus = QApplication::focusWidget();
                // A failure here leaves press() only. The test is marked as failed, but its
                // function goes on with the line after the call.
                QVERIFY2(focus, qPrintable(key));
                const QKeyCombination combination = QKeySequence(stroke)[0];
                // Typed characters are sent as text, which keeps the case and punctuation of
                // "Dois?". The other strokes are key names such as "Down" or "Ctrl+S" and have to
                // be parsed as sequences.
                if (key.startsWith(QLatin1String("type:")))
                    QTest::keyClicks(focus, stroke);
                else if (combination.key() == Qt::Key_Tab && combination.keyboardModifiers() & Qt::ShiftModifier)
                    // An X server sends Shift+Tab as Backtab, Shift still held.
                    QTest::keyClick(focus, Qt::Key_Backtab, combination.keyboardModifiers());
                else
                    QTest::keySequence(focus, QKeySequence(stroke));
                // A cell's editor closes on Enter through a queued call, as between two real key presses.
                QCoreApplication::processEvents();
            }
        }
    }

    // The order of these three members matters. The window is built last, from dialogs that
    // already exist and over a file already written, and it is destroyed first, while both are
    // still there.
    test::TempDatabase database;
    test::ScriptedEditorDialogs dialogs;
    EditorWindow window;
};

} // namespace

// Qt Test runs each private slot as a test, once for each row that the slot of the same name
// ending in _data adds. Nearly all of them build their own window and database, so the state they
// have in common is the settings store, which init() empties.
class TestEditorWindow : public QObject {
    Q_OBJECT

private slots:
    // The recent files go to a settings folder of the test's own.
    void initTestCase() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path()); }
    // Runs before each test and before each data row. Without it the files opened by earlier tests
    // would still be in the recent list, and recentFiles() compares that list entry by entry.
    void init() { QSettings(QStringLiteral("Kivo"), QStringLiteral("Frases do Kivo")).clear(); }

    void opensOnTheFirstQuestion()
    {
        Editor editor;
        // Focus arrives with activation, which the window system may grant later, so the focus
        // check below has to wait for it.
        QVERIFY(QTest::qWaitForWindowActive(&editor.window));
        // windowTitle() returns the text as it was set, with the "[*]" placeholder that Qt
        // replaces by the modified mark only when it draws the title.
        QCOMPARE(editor.window.windowTitle(), QStringLiteral("Kivo.mdb — Frases do Kivo[*]"));
        QVERIFY(!editor.window.isWindowModified());
        QCOMPARE(editor.tabs()->currentIndex(), 0);
        // The ampersand marks the tab's mnemonic and is taken out, so the test does not depend on
        // which letter has it.
        QCOMPARE(editor.tabs()->tabText(0).remove(QLatin1Char('&')), QStringLiteral("Perguntas"));
        QCOMPARE(editor.tabs()->tabText(1).remove(QLatin1Char('&')), QStringLiteral("Respostas"));
        QTableView* questions = editor.view("questionsView");
        QCOMPARE(QApplication::focusWidget(), questions);
        QCOMPARE(questions->currentIndex().row(), 0);
        QCOMPARE(questions->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(questions->selectionModel()->selectedRows().first().row(), 0);
        // Row headers count from 1 while model rows count from 0. The messages about a phrase use
        // the header's number.
        QCOMPARE(questions->model()->headerData(0, Qt::Vertical).toInt(), 1);
        QCOMPARE(editor.dialogs.told, QStringList());
    }

    // The file dialogs are Qt's own: their buttons must speak Portuguese too.
    void qtSpeaksPortuguese()
    {
        QVERIFY(installQtTranslations());
        // translate() gives back the source text when it finds no translation, so an absent
        // catalogue shows here as "&Open". The context and the source text, ampersand included,
        // must match Qt's own exactly.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Abrir"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    }

    // Each row gives the keys to press in a fresh window over the five questions, then what must
    // be true afterwards: the questions on screen, whether there is something to save, the
    // questions in the file and the tab in front. In rows without Ctrl+S the file must still hold
    // Five, which shows that editing alone writes nothing.
    void keys_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<int>("tab");

        QTest::newRow("Insert adds a row after the selected one, opened; Enter ends the edit")
            << QStringList{"Insert", "type:nova pergunta", "Return"}
            << QStringList{"um", "nova pergunta", "dois", "três", "quatro", "cinco"} << true << Five << 0;
        QTest::newRow("Ctrl+Up moves the new row to the top and Ctrl+S saves")
            << QStringList{"Insert", "type:nova", "Return", "Ctrl+Up", "Ctrl+S"}
            << QStringList{"nova", "um", "dois", "três", "quatro", "cinco"} << false
            << QStringList{"nova", "um", "dois", "três", "quatro", "cinco"} << 0;
        // There is no Return here: the cell editor is still open when Ctrl+S arrives, so saving
        // has to commit its text first. Otherwise "no meio" would be lost or the row would be
        // saved blank.
        QTest::newRow("Ctrl+S saves the edit still open")
            << QStringList{"Insert", "type:no meio", "Ctrl+S"}
            << QStringList{"um", "no meio", "dois", "três", "quatro", "cinco"} << false
            << QStringList{"um", "no meio", "dois", "três", "quatro", "cinco"} << 0;
        QTest::newRow("typing over a row replaces it")
            << QStringList{"Down", "type:Dois?", "Return"} << QStringList{"um", "Dois?", "três", "quatro", "cinco"}
            << true << Five << 0;
        QTest::newRow("Delete removes the selected row")
            << QStringList{"Down", "Delete"} << QStringList{"um", "três", "quatro", "cinco"} << true << Five << 0;
        // Two Shift+Down extend the selection from row 0 to rows 0 to 2, so three phrases go and
        // two stay.
        QTest::newRow("Delete removes every selected row")
            << QStringList{"Shift+Down", "Shift+Down", "Delete"} << QStringList{"quatro", "cinco"} << true << Five << 0;
        // Rows 1 and 2 move as a block. The first Ctrl+Down gives um, quatro, dois, três, cinco
        // and the second um, quatro, cinco, dois, três, which works only if the selection follows
        // the rows it moved.
        QTest::newRow("Ctrl+Down moves the selected rows together")
            << QStringList{"Down", "Shift+Down", "Ctrl+Down", "Ctrl+Down"}
            << QStringList{"um", "quatro", "cinco", "dois", "três"} << true << Five << 0;
        // A move that cannot happen must not count as an edit either, hence the false for
        // modified.
        QTest::newRow("the last row does not go down")
            << QStringList{"Ctrl+End", "Ctrl+Down"} << Five << false << Five << 0;
        // The two removals take "um" and then "dois", because the row that moves up is selected
        // after the first. Two undos bring both back, and the single redo takes out "um" again.
        QTest::newRow("Ctrl+Z undoes and Ctrl+Shift+Z redoes")
            << QStringList{"Delete", "Delete", "Ctrl+Z", "Ctrl+Z", "Ctrl+Shift+Z"}
            << QStringList{"dois", "três", "quatro", "cinco"} << true << Five << 0;
        QTest::newRow("undoing to the saved state leaves nothing to save")
            << QStringList{"Ctrl+Down", "Ctrl+Z"} << Five << false << Five << 0;
        // The questions stay in the expected list here because shown() reads them whatever tab is
        // in front.
        QTest::newRow("Ctrl+Tab changes to the answers") << QStringList{"Ctrl+Tab"} << Five << false << Five << 1;
        QTest::newRow("Ctrl+Tab twice comes back") << QStringList{"Ctrl+Tab", "Ctrl+Tab"} << Five << false << Five << 0;
        QTest::newRow("Ctrl+Shift+Tab changes back")
            << QStringList{"Ctrl+Tab", "Ctrl+Shift+Tab"} << Five << false << Five << 0;
        QTest::newRow("Ctrl+Shift+Tab from the first tab goes round")
            << QStringList{"Ctrl+Shift+Tab"} << Five << false << Five << 1;
        QTest::newRow("Ctrl+PgDown changes forward") << QStringList{"Ctrl+PgDown"} << Five << false << Five << 1;
        QTest::newRow("Ctrl+PgUp from the first tab goes round")
            << QStringList{"Ctrl+PgUp"} << Five << false << Five << 1;
        QTest::newRow("Ctrl+PgUp changes back")
            << QStringList{"Ctrl+PgDown", "Ctrl+PgUp"} << Five << false << Five << 0;
        QTest::newRow("Insert then Escape leaves nothing behind")
            << QStringList{"Insert", "Escape"} << Five << false << Five << 0;
        // The undo must reach the Delete. If the cancelled Insert had left a step in the history,
        // Ctrl+Z would use it up and "um" would stay removed.
        QTest::newRow("Insert then Escape takes back the new row only")
            << QStringList{"Delete", "Insert", "Escape", "Ctrl+Z"} << Five << false << Five << 0;
        QTest::newRow("Insert then Escape leaves nothing to redo")
            << QStringList{"Insert", "Escape", "Ctrl+Shift+Z"} << Five << false << Five << 0;
        // Escape takes back a new row only during the edit that Insert opened. Return ended that
        // edit and left the row blank, so the later F2 edit is cancelled alone: "x" goes, and the
        // blank row stays as an unsaved change.
        QTest::newRow("Escape in a later edit keeps an empty row ended with Enter")
            << QStringList{"Insert", "Return", "Down", "Up", "F2", "type:x", "Escape"}
            << QStringList{"um", "", "dois", "três", "quatro", "cinco"} << true << Five << 0;
        // Both lists share one undo history. Ctrl+Z pressed among the answers undoes the removal
        // made among the questions, and the window goes back to tab 0 so that the change is seen.
        QTest::newRow("Ctrl+Z brings back the tab of the edit")
            << QStringList{"Delete", "Ctrl+Tab", "Ctrl+Z"} << Five << false << Five << 0;
        QTest::newRow("Down, Ctrl+End and Delete remove the last row")
            << QStringList{"Down", "Ctrl+End", "Delete", "Ctrl+S"} << QStringList{"um", "dois", "três", "quatro"}
            << false << QStringList{"um", "dois", "três", "quatro"} << 0;
        QTest::newRow("Ctrl+Home selects the first row")
            << QStringList{"Down", "Down", "Ctrl+Home", "Delete"} << QStringList{"dois", "três", "quatro", "cinco"}
            << true << Five << 0;
        // PgDown from row 1 has to reach row 4, the last, so the view must be tall enough for
        // these rows to fit in one page.
        QTest::newRow("PgDown selects the row it reaches")
            << QStringList{"Down", "PgDown", "Delete"} << QStringList{"um", "dois", "três", "quatro"} << true << Five
            << 0;
        QTest::newRow("PgUp selects the row it reaches")
            << QStringList{"Ctrl+End", "PgUp", "Delete"} << QStringList{"dois", "três", "quatro", "cinco"} << true
            << Five << 0;
        QTest::newRow("Ctrl+Shift+End selects down to the last row")
            << QStringList{"Down", "Ctrl+Shift+End", "Delete"} << QStringList{"um"} << true << Five << 0;
        // If Ctrl+Home moved the cursor but left row 1 selected, Ctrl+Up would lift "dois" above
        // "um" and the list would count as modified.
        QTest::newRow("Ctrl+Home then Ctrl+Up moves nothing")
            << QStringList{"Down", "Ctrl+Home", "Ctrl+Up"} << Five << false << Five << 0;
        // Cutting "um" leaves "dois" selected at row 0. Down goes to "três" at row 1, and the
        // paste lands after it, at row 2.
        QTest::newRow("Ctrl+X then Ctrl+V puts the row after the selected one")
            << QStringList{"Ctrl+X", "Down", "Ctrl+V"} << QStringList{"dois", "três", "um", "quatro", "cinco"} << true
            << Five << 0;
        // After the cut três, quatro, cinco remain with "três" selected. Two Down reach "cinco",
        // and the two phrases are pasted after it in their old order.
        QTest::newRow("Ctrl+X of two rows, Ctrl+V, Ctrl+S saves them moved")
            << QStringList{"Shift+Down", "Ctrl+X", "Down", "Down", "Ctrl+V", "Ctrl+S"}
            << QStringList{"três", "quatro", "cinco", "um", "dois"} << false
            << QStringList{"três", "quatro", "cinco", "um", "dois"} << 0;
        // Each paste is an undo step of its own. The two pastes after "um" make three "dois" in a
        // row, and one undo leaves two.
        QTest::newRow("Ctrl+C then Ctrl+V twice, one undone")
            << QStringList{"Down", "Ctrl+C", "Up", "Ctrl+V", "Ctrl+V", "Ctrl+Z"}
            << QStringList{"um", "dois", "dois", "três", "quatro", "cinco"} << true << Five << 0;
        // The copies go after the last selected row as a block, giving um, dois, um, dois and not
        // um, um, dois, dois.
        QTest::newRow("Ctrl+D duplicates the selected rows below them")
            << QStringList{"Shift+Down", "Ctrl+D"} << QStringList{"um", "dois", "um", "dois", "três", "quatro", "cinco"}
            << true << Five << 0;
        QTest::newRow("Ctrl+D then Ctrl+Z leaves nothing to save")
            << QStringList{"Down", "Ctrl+D", "Ctrl+Z"} << Five << false << Five << 0;
        // A phrase cut from one list can be pasted into the other. The cut also changes the
        // answers, so the one Ctrl+S has to leave both lists saved for modified to be false.
        QTest::newRow("Ctrl+X in the answers, Ctrl+V in the questions")
            << QStringList{"Ctrl+Tab", "Ctrl+X", "Ctrl+Tab", "Ctrl+V", "Ctrl+S"}
            << QStringList{"um", FirstAnswer, "dois", "três", "quatro", "cinco"} << false
            << QStringList{"um", FirstAnswer, "dois", "três", "quatro", "cinco"} << 0;
    }

    void keys()
    {
        QFETCH(QStringList, keys);
        Editor editor;
        // Some keys act through shortcuts, which Qt delivers only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&editor.window));
        editor.press(keys);
        QTEST(editor.shown(), "shown");
        QTEST(editor.window.isWindowModified(), "modified");
        // Read from the file itself and not from the window, so a save that only cleared the
        // modified mark would fail here.
        QTEST(questionsOf(editor.database.file()), "saved");
        QTEST(editor.tabs()->currentIndex(), "tab");
        // QTEST reads its column by itself. The value is fetched here to choose the view that must
        // have the focus.
        QFETCH(int, tab);
        // After an edit, an undo or a change of tab the focus must be on the list in front, or the
        // performer's next key would go elsewhere.
        QCOMPARE(QApplication::focusWidget(), editor.view(tab == 0 ? "questionsView" : "answersView"));
        QCOMPARE(editor.dialogs.told, QStringList());
    }

    // A key bound to two actions does neither.
    void eachKeyHasOneAction()
    {
        Editor editor;
        // Maps each key to the name of the first action found with it, so that a second one fails
        // with both names in the message.
        QHash<QKeySequence, QString> owners;
        for (const QAction* action : editor.window.findChildren<QAction*>()) {
            // Looks at all the shortcuts of an action, since the alternatives beyond the first can
            // collide too.
            for (const QKeySequence& key : action->shortcuts()) {
                QVERIFY2(!owners.contains(key), qPrintable(key.toString() + QStringLiteral(": ") + owners.value(key) +
                                                           QStringLiteral(" and ") + action->objectName()));
                owners.insert(key, action->objectName());
            }
        }
        // The loop above passes even if an action has lost its key, so some bindings are checked
        // by name. value() gives an empty string for a key nobody owns, which fails the
        // comparison.
        QCOMPARE(owners.value(QKeySequence(Qt::CTRL | Qt::Key_D)), QStringLiteral("duplicateAction"));
        QCOMPARE(owners.value(QKeySequence(Qt::CTRL | Qt::Key_F)), QStringLiteral("findAction"));
        QCOMPARE(owners.value(QKeySequence(Qt::Key_F3)), QStringLiteral("findNextAction"));
        QCOMPARE(owners.value(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)), QStringLiteral("saveAsAction"));
        QCOMPARE(owners.value(QKeySequence(Qt::CTRL | Qt::Key_X)), QStringLiteral("cutAction"));
    }

    // The menu shows the keys to press, not Qt's name for one that no keyboard has, nor none.
    // Within a menu, a letter pressed with the menu open picks one entry, not the first of several.
    void eachMenuLetterHasOneEntry()
    {
        Editor editor;
        for (const QMenu* menu : editor.window.findChildren<QMenu*>()) {
            // Made anew for each menu: the same letter may serve in two different menus.
            QHash<QChar, QString> owners;
            for (const QAction* action : menu->actions()) {
                // Empty when the text has no ampersand, as with a separator. For "&Abrir" it is
                // the sequence Alt+A.
                const QKeySequence letter = QKeySequence::mnemonic(action->text());
                if (letter.isEmpty())
                    continue;
                // The last character of "Alt+A" is the letter itself. It is lowered so that both
                // cases count as one key.
                const QChar key = letter.toString().back().toLower();
                QVERIFY2(!owners.contains(key), qPrintable(menu->title() + QStringLiteral(": ") + owners.value(key) +
                                                           QStringLiteral(" and ") + action->text()));
                owners.insert(key, action->text());
            }
        }
    }

    void theMenuShowsTheKeys_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("keys");
        QTest::newRow("next tab") << "nextTabAction"
                                  << "Ctrl+Tab";
        QTest::newRow("previous tab") << "previousTabAction"
                                      << "Ctrl+Shift+Tab";
        QTest::newRow("save as") << "saveAsAction"
                                 << "Ctrl+Shift+S";
        QTest::newRow("find") << "findAction"
                              << "Ctrl+F";
        QTest::newRow("find the next") << "findNextAction"
                                       << "F3";
    }

    void theMenuShowsTheKeys()
    {
        QFETCH(QString, action);
        Editor editor;
        // shortcut() is the first of an action's shortcuts and the one a menu displays, so the
        // readable form must come first in the list. toString() uses the portable form, which does
        // not change with the translations installed.
        QTEST(editor.action(action.toLatin1().constData())->shortcut().toString(), "keys");
    }

    // Each row sets whether there are edits and what the scripted dialog answers, then expects how
    // many times the question is asked, whether the window closes and what the file holds.
    void closing_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QStringList>("saved");

        const int save = static_cast<int>(EditorDialogs::Choice::Save);
        const int discard = static_cast<int>(EditorDialogs::Choice::Discard);
        const int cancel = static_cast<int>(EditorDialogs::Choice::Cancel);
        const QStringList edited = {"dois", "três", "quatro", "cinco"};
        // The answer is Cancel on purpose: if the window asked without need, it would stay open
        // and the row would fail twice.
        QTest::newRow("nothing to save closes at once") << false << cancel << 0 << true << Five;
        QTest::newRow("Salvar saves, then closes") << true << save << 1 << true << edited;
        QTest::newRow("Descartar closes without saving") << true << discard << 1 << true << Five;
        QTest::newRow("Cancelar keeps the window and the edits") << true << cancel << 1 << false << Five;
    }

    void closing()
    {
        QFETCH(bool, edited);
        QFETCH(int, choice);
        Editor editor;
        if (edited)
            editor.press({"Delete"});
        // Must be set before close(), which asks the question and takes the answer within the
        // call.
        editor.dialogs.choice = static_cast<EditorDialogs::Choice>(choice);
        // close() returns true only when the window accepted the close event.
        QTEST(editor.window.close(), "closed");
        QTEST(editor.dialogs.askedToSave, "asked");
        QTEST(questionsOf(editor.database.file()), "saved");
        // Discarding closes the window without writing or undoing anything, so the edits still
        // count as unsaved afterwards. Only Save clears the mark.
        QCOMPARE(editor.window.isWindowModified(), edited && choice != static_cast<int>(EditorDialogs::Choice::Save));
    }

    // "Abrir..." opens another phrase file; one the oracle would refuse is refused with its message,
    // and the open file stays.
    void openAnother_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QByteArray>("bytes");
        // The start of the message expected, with %1 in the place of the file's path. When it is
        // empty the file must open.
        QTest::addColumn<QString>("refusal");

        QTest::newRow("a phrase file") << QStringLiteral("DELETE FROM Pergs; INSERT INTO Pergs VALUES ('outra');")
                                       << QByteArray() << QString();
        QTest::newRow("no questions table") << QStringLiteral("DROP TABLE Pergs;") << QByteArray()
                                            << QStringLiteral("A tabela Pergs não existe no banco de dados \"%1\".");
        QTest::newRow("no look") << QStringLiteral("DROP TABLE Config;") << QByteArray()
                                 << QStringLiteral("A tabela Config não existe no banco de dados \"%1\".");
        QTest::newRow("a text file") << QString() << QByteArray("Qual é a sua pergunta?\n")
                                     << QStringLiteral("O arquivo \"%1\" não é um banco de dados válido");
        QTest::newRow("an empty file") << QString() << QByteArray("")
                                       << QStringLiteral("O arquivo \"%1\" está vazio: não é um banco de dados.");
    }

    void openAnother()
    {
        QFETCH(QString, sql);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        Editor editor;
        const QString first = editor.database.file();
        test::TempDatabase other(sql, QStringLiteral("outro.mdb"));
        if (sql.isEmpty()) {
            // With no SQL to run, the database file is overwritten with raw bytes. The QFile is
            // local to this block so that it is closed, and the bytes written out, before the
            // window opens the path.
            QFile file(other.file());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        // The scripted dialog returns this path as the file chosen, so the action runs as if the
        // performer had picked it.
        editor.dialogs.fileName = other.file();
        editor.action("openAction")->trigger();
        if (refusal.isEmpty()) {
            QCOMPARE(editor.dialogs.told, QStringList());
            QCOMPARE(editor.window.document()->file(), other.file());
            QCOMPARE(editor.shown(), QStringList{"outra"});
            // After another file opens, the keyboard must work at once without a click.
            QCOMPARE(QApplication::focusWidget(), editor.view("questionsView"));
        } else {
            QCOMPARE(editor.dialogs.told.size(), 1);
            // Only the beginning is compared, so the message may go on after it. The path is
            // expected with the platform's separators, as people see it.
            QVERIFY2(editor.dialogs.told[0].startsWith(refusal.arg(QDir::toNativeSeparators(other.file()))),
                     qPrintable(editor.dialogs.told[0]));
            // A refused file must not replace the open document, neither its path nor its phrases.
            QCOMPARE(editor.window.document()->file(), first);
            QCOMPARE(editor.shown(), Five);
        }
    }

    void openingWithUnsavedEditsAsksFirst()
    {
        Editor editor;
        editor.press({"Delete"});
        test::TempDatabase other;
        // A file is chosen as well, so that what keeps the old document open is the Cancel and not
        // an empty choice in the file dialog.
        editor.dialogs.fileName = other.file();
        editor.dialogs.choice = EditorDialogs::Choice::Cancel;
        editor.action("openAction")->trigger();
        QCOMPARE(editor.dialogs.askedToSave, 1);
        QCOMPARE(editor.window.document()->file(), editor.database.file());
        QVERIFY(editor.window.isWindowModified());
    }

    // Refused at start: the window still opens, with only "Abrir..." to do.
    void refusedAtStart()
    {
        // Built by hand because Editor opens a good file in its constructor, and this test needs a
        // window that has never had a document.
        test::ScriptedEditorDialogs dialogs;
        EditorWindow window(dialogs);
        // The folder exists and is empty, so it is the file that is not found.
        QTemporaryDir empty;
        QVERIFY(!window.openFile(empty.filePath(QStringLiteral("Kivo.mdb"))));
        QCOMPARE(dialogs.told.size(), 1);
        QVERIFY(dialogs.told[0].contains(QStringLiteral("não foi encontrado")));
        QVERIFY(!window.document());
        // These actions need a document, and document() is null here. An action added to the
        // window that uses the document belongs in this list.
        for (const char* name : {"saveAction", "insertAction", "removeAction", "upAction", "downAction", "importAction",
                                 "exportAction", "saveAsAction", "findAction", "findNextAction"})
            QVERIFY2(!window.findChild<QAction*>(QLatin1String(name))->isEnabled(), name);
        QVERIFY(window.findChild<QAction*>(QStringLiteral("openAction"))->isEnabled());
    }

    // A page of the first read that cannot be read is told as the file opens.
    void damageInTheFirstPageIsTold()
    {
        test::TempDatabase database(test::ManyQuestions);
        test::damageLastPage(database.file());
        test::ScriptedEditorDialogs dialogs;
        // The page size is larger than the 3000 questions, so the first read goes as far as the
        // damaged page. With a smaller page the damage would be met later, not while the file
        // opens.
        EditorWindow window(dialogs, 5000);
        // Damage is not a refusal: the file opens with the rows that could be read.
        QVERIFY(window.openFile(database.file()));
        QCOMPARE(dialogs.told.size(), 1);
        // The model keeps the damage it met, and the dialog must show that same text and those
        // details instead of wording its own.
        const editor::Message damage = window.document()->model(PhraseTable::Pergs).damage();
        QCOMPARE(dialogs.told[0], damage.text);
        // The engine's own words go behind the dialog's details button.
        QVERIFY(!damage.details.isEmpty());
        QCOMPARE(dialogs.toldDetails[0], damage.details);
        QVERIFY(dialogs.told[0].contains(QDir::toNativeSeparators(database.file())));
    }

    void emptyListIsNotSaved()
    {
        Editor editor;
        // Emptying the list is allowed as an edit. It is the save that refuses it, and the edits
        // and the file both stay as they were.
        editor.press({"Ctrl+A", "Delete", "Ctrl+S"});
        QCOMPARE(editor.dialogs.told.size(), 1);
        QVERIFY(editor.dialogs.told[0].contains(QStringLiteral("a lista de perguntas está vazia")));
        QVERIFY(editor.window.isWindowModified());
        QCOMPARE(questionsOf(editor.database.file()), Five);
    }

    void blankPhraseIsRefusedAndSelected()
    {
        Editor editor;
        // Insert after row 1 makes a blank row 2, and Return keeps it. Ctrl+Home and Ctrl+Tab then
        // take the cursor and the tab elsewhere, so the save has to bring both back to the blank
        // phrase.
        editor.press({"Down", "Insert", "Return", "Ctrl+Home", "Ctrl+Tab", "Ctrl+S"});
        QCOMPARE(editor.dialogs.told.size(), 1);
        // The message counts from 1, so "pergunta 3" is row 2 of the model.
        QVERIFY2(editor.dialogs.told[0].startsWith(QStringLiteral("A pergunta 3 está em branco")),
                 qPrintable(editor.dialogs.told[0]));
        QCOMPARE(editor.tabs()->currentIndex(), 0);
        QCOMPARE(editor.currentRow(), 2);
        QCOMPARE(editor.selected(), QList<int>{2});
        QVERIFY(editor.window.isWindowModified());
        QCOMPARE(questionsOf(editor.database.file()), Five);
    }

    void changedFileOffersToMerge_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<bool>("modified");
        // The window removes "um" while the other program changes "dois". Merging keeps both
        // changes, reloading keeps only the other program's, and keeping shows "dois" unchanged
        // with "um" gone while the file stays as the other program left it.
        const QStringList theirs{"um", "dois [B]", "três", "quatro", "cinco"};
        const QStringList both{"dois [B]", "três", "quatro", "cinco"};
        QTest::newRow("Mesclar e salvar saves the edits onto the file as it is")
            << int(EditorDialogs::Change::Merge) << both << both << false;
        QTest::newRow("Recarregar reads the file again")
            << int(EditorDialogs::Change::Reload) << theirs << theirs << false;
        // Nothing is written in this case, so the window still has something to save.
        QTest::newRow("Manter as alterações keeps the edits")
            << int(EditorDialogs::Change::Keep) << QStringList{"dois", "três", "quatro", "cinco"} << theirs << true;
    }

    // A save into a file that another program wrote says so, with the file's name, and offers to
    // apply the edits onto the file as it is now, telling where they meet the other program's.
    void changedFileOffersToMerge()
    {
        QFETCH(int, choice);
        Editor editor;
        editor.dialogs.change = EditorDialogs::Change(choice);
        editor.press({"Delete"});
        // This has to come after the window has read the file and before its save. Written earlier
        // it would simply be part of what was opened.
        editor.database.exec(QStringLiteral("UPDATE Pergs SET Perg = 'dois [B]' WHERE Perg = 'dois'"));
        editor.press({"Ctrl+S"});
        QCOMPARE(editor.dialogs.told.size(), 1);
        QVERIFY2(editor.dialogs.told[0].startsWith(QStringLiteral("O arquivo \"%1\" foi alterado por outro programa")
                                                       .arg(QDir::toNativeSeparators(editor.database.file()))),
                 qPrintable(editor.dialogs.told[0]));
        QVERIFY(editor.dialogs.mergeOffered);
        // The clash is shown by the other program's phrase as it now stands in the file, so the
        // performer can judge it before choosing.
        QVERIFY2(editor.dialogs.clashesTold[0].contains(QStringLiteral("«dois [B]»")),
                 qPrintable(editor.dialogs.clashesTold[0]));
        QTEST(editor.shown(), "shown");
        QTEST(questionsOf(editor.database.file()), "saved");
        QTEST(editor.window.isWindowModified(), "modified");
    }

    // Kivo's wizard saves the look into the same file: the phrases are saved all the same.
    void theWizardsSaveDoesNotKeepThePhrasesOut()
    {
        Editor editor;
        editor.press({"Delete"});
        store::Appearance look;
        look.lbl1caption = "Pergunte";
        // The file changes behind the window here as well, but its phrases do not. The save must
        // therefore go through without the question that changedFileOffersToMerge() expects.
        store::AppearanceWriter(editor.database.dir().toStdString()).save(look);
        editor.press({"Ctrl+S"});
        QCOMPARE(editor.dialogs.told, QStringList());
        QCOMPARE(questionsOf(editor.database.file()), (QStringList{"dois", "três", "quatro", "cinco"}));
        // Saving the phrases must not put back the look that was in the file when the window
        // opened it.
        QCOMPARE(editor.database.row(QStringLiteral("SELECT lbl1caption FROM Config")), QStringList{"Pergunte"});
        QVERIFY(!editor.window.isWindowModified());
    }

    void importAndExportThroughTheMenus()
    {
        Editor editor;
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("novas.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Você acredita em destino?\n\nQuem pensa em mim agora?\n");
        // Closing writes out the buffered text before the import reads the file.
        file.close();
        editor.dialogs.fileName = text;
        editor.press({"Down"});
        editor.action("importAction")->trigger();
        // With row 1 selected the imported phrases become rows 2 and 3, in the order of the file.
        // The empty line between them gives no phrase.
        QCOMPARE(editor.shown(), (QStringList{"um", "dois", "Você acredita em destino?", "Quem pensa em mim agora?",
                                              "três", "quatro", "cinco"}));
        // The new rows are left selected, so they can be moved or removed together at once.
        QCOMPARE(editor.view("questionsView")->selectionModel()->selectedRows().size(), 2);

        // Import and export act on the list in front, so from here on it is the answers that are
        // exported.
        editor.press({"Ctrl+Tab"});
        const QString exported = dir.filePath(QStringLiteral("respostas.txt"));
        editor.dialogs.fileName = exported;
        editor.action("exportAction")->trigger();
        QFile in(exported);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // One answer to a line in UTF-8, with a line end after the last one too. The answers have
        // not been edited, so those in the file are the ones to expect.
        QCOMPARE(QString::fromUtf8(in.readAll()),
                 test::answersOf(editor.database.file()).join(QLatin1Char('\n')) + QLatin1Char('\n'));
        QCOMPARE(editor.dialogs.told, QStringList());
    }

    void ctrlEndReachesTheEndOfTheFile_data()
    {
        QTest::addColumn<int>("added");
        QTest::newRow("the rows counted as the file opened") << 0;
        QTest::newRow("rows another program added since") << 500;
    }

    // Ctrl+End goes to the last row of the file, not of the rows read so far; in a file another
    // program has written since, it reads nothing by the rowids of before, and offers to read it again.
    void ctrlEndReachesTheEndOfTheFile()
    {
        QFETCH(int, added);
        // The file has 3000 questions and the window reads them 100 at a time, so when Ctrl+End is
        // pressed the last ones have not been read.
        Editor editor(test::ManyQuestions, 100);
        QVERIFY(QTest::qWaitForWindowActive(&editor.window));
        editor.dialogs.change = EditorDialogs::Change::Reload;
        if (added > 0) {
            // Adds "Pergunta 3001" to "Pergunta 3500" after the window has already counted the
            // rows.
            editor.database.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 3001 UNION ALL SELECT i + 1 FROM n "
                                                "WHERE i < %1) INSERT INTO Pergs(Perg) SELECT 'Pergunta ' || i || ' ' "
                                                "FROM n;")
                                     .arg(3000 + added));
            editor.press({"Down", "Ctrl+End"});
            // Waits with the event loop running, since the question may come after the key press
            // has returned. The scripted answer is to read the file again, so the next Ctrl+End
            // works on fresh counts.
            QTRY_COMPARE(editor.dialogs.told.size(), 1);
            QVERIFY2(editor.dialogs.told[0].contains(QStringLiteral("foi alterado por outro programa")),
                     qPrintable(editor.dialogs.told[0]));
        }
        // Rows count from 0: 2999 for the 3000 questions, 3499 with the 500 added.
        const int last = 2999 + added;
        editor.press({"Down", "Ctrl+End"});
        QCOMPARE(editor.currentRow(), last);
        QCOMPARE(editor.selected(), QList<int>{last});
        QCOMPARE(editor.questions().rowCount(), last + 1);
        editor.press({"Delete", "Ctrl+S"});
        const QStringList saved = questionsOf(editor.database.file());
        QCOMPARE(saved.size(), last);
        // With the last phrase removed, the one before it ends the file: "Pergunta 2999" of 3000.
        // The space after the number keeps a longer number from matching.
        QVERIFY2(saved.last().startsWith(QStringLiteral("Pergunta %1 ").arg(last)), qPrintable(saved.last()));
        // The change is told once. After the reload neither Ctrl+End nor the save may bring it up
        // again.
        QCOMPARE(editor.dialogs.told.size(), added > 0 ? 1 : 0);
    }

    // The title names the file, so two windows on two Kivo.mdb are told apart by their folder.
    void theTitleNamesTheFile()
    {
        Editor editor;
        test::TempDatabase other({}, QStringLiteral("Ensaio de sábado.mdb"));
        QVERIFY(editor.window.openFile(other.file()));
        // The title must follow the second file opened, since Editor had already opened its own.
        QCOMPARE(editor.window.windowTitle(), QStringLiteral("Ensaio de sábado.mdb — Frases do Kivo[*]"));
        editor.press({"Delete"});
        QVERIFY(editor.window.isWindowModified());
    }

    // Each file opened goes to the top of "Arquivos recentes", once, and stays there for the next
    // window; one that is gone is told and offered no more.
    void recentFiles()
    {
        // Numbered, with the platform's own separators, as its users write a file's place.
        const auto entries = [](const QStringList& files) {
            QStringList shown;
            // The first file gives "&1 " followed by its path, so the numbers double as mnemonics
            // and follow the place in the list.
            for (int i = 0; i < files.size(); ++i)
                shown.append(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(files[i])));
            return shown;
        };
        test::TempDatabase first({}, QStringLiteral("primeiro.mdb"));
        test::TempDatabase second({}, QStringLiteral("segundo.mdb"));
        {
            Editor editor;
            QVERIFY(editor.window.openFile(first.file()));
            QVERIFY(editor.window.openFile(second.file()));
            QVERIFY(editor.window.openFile(first.file()));
            // The editor's own file was opened first, then first, second and first again.
            // Reopening moves an entry to the top without repeating it, so the oldest ends last.
            QCOMPARE(editor.recent(), entries({first.file(), second.file(), editor.database.file()}));
        }
        // The path of the inner editor's own file, taken from the settings because that editor is
        // gone. It was the first opened, so it is the last stored. This also shows that the list
        // outlives the window.
        const QString earlier = QSettings(QStringLiteral("Kivo"), QStringLiteral("Frases do Kivo"))
                                    .value(QStringLiteral("arquivosRecentes"))
                                    .toStringList()
                                    .last();
        Editor editor;
        QCOMPARE(editor.recent(), entries({editor.database.file(), first.file(), second.file(), earlier}));
        auto* menu = editor.window.findChild<QMenu*>(QStringLiteral("recentMenu"));
        // Entry 2 is second.mdb's place: the new editor's own file is at 0 and first at 1. Opening
        // it moves it to the top and pushes first down to 2.
        menu->actions()[2]->trigger();
        QCOMPARE(editor.window.document()->file(), second.file());
        QCOMPARE(editor.recent().first(), entries({second.file()}).first());

        const QString gone = first.file();
        QVERIFY(QFile::remove(gone));
        // The menu's entries are read again because the list has changed: index 2 is now the file
        // just removed from the disk.
        editor.window.findChild<QMenu*>(QStringLiteral("recentMenu"))->actions()[2]->trigger();
        QCOMPARE(editor.dialogs.told.size(), 1);
        QVERIFY(editor.dialogs.told[0].contains(QStringLiteral("não foi encontrado")));
        QCOMPARE(editor.window.document()->file(), second.file());
        // Only the file that is gone leaves the list. The others keep their order, and the open
        // document is not touched.
        QCOMPARE(editor.recent(), entries({second.file(), editor.database.file(), earlier}));
    }

    // The phrases are set in find(). "ação" is in rows 1 and 3, since "CORAÇÃO" contains it, and
    // "última" is in row 5.
    void find_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("told");

        QTest::newRow("acao finds Ação, accents and case ignored")
            << 256 << QStringList{"Ctrl+F"} << "acao" << 1 << QStringList();
        // Down puts the cursor on row 1, which itself has the text. Ctrl+F must stop there, where
        // F3 would go on to row 3.
        QTest::newRow("the search starts at the cursor's row")
            << 256 << QStringList{"Down", "Ctrl+F"} << "AÇÃO" << 1 << QStringList();
        QTest::newRow("F3 goes to the next") << 256 << QStringList{"Ctrl+F", "F3"} << "acao" << 3 << QStringList();
        QTest::newRow("F3 after the last goes round to the first")
            << 256 << QStringList{"Ctrl+F", "F3", "F3"} << "acao" << 1 << QStringList();
        QTest::newRow("F3 before any search asks what to find")
            << 256 << QStringList{"F3"} << "coração" << 3 << QStringList();
        QTest::newRow("a part of a word is found") << 256 << QStringList{"Ctrl+F"} << "raça" << 3 << QStringList();
        // With a page of 2 the match in row 5 is beyond the first read, so the search has to read
        // on to find it.
        QTest::newRow("the rows not read yet are searched")
            << 2 << QStringList{"Ctrl+F"} << "ultima" << 5 << QStringList();
        QTest::newRow("going round passes the rows not read yet")
            << 2 << QStringList{"Ctrl+F", "F3"} << "acao" << 3 << QStringList();
        // A search that fails leaves the cursor and the selection on row 1 and says so, quoting
        // the text as it was typed.
        QTest::newRow("no phrase has it")
            << 256 << QStringList{"Down", "Ctrl+F"} << "xyz" << 1 << QStringList{"Nenhuma frase contém \"xyz\"."};
        QTest::newRow("giving up finds nothing") << 256 << QStringList{"Down", "Ctrl+F"} << "" << 1 << QStringList();
    }

    // Ctrl+F asks for a text and selects the first phrase that has it; F3 the next one.
    void find()
    {
        QFETCH(int, pageSize);
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        Editor editor(QStringLiteral("DELETE FROM Pergs; INSERT INTO Pergs(Perg) VALUES ('Bom dia'), ('Que ação!'), "
                                     "('Pão'), ('Meu CORAÇÃO'), ('Nada'), ('A última');"),
                      pageSize);
        QVERIFY(QTest::qWaitForWindowActive(&editor.window));
        editor.dialogs.findText = text;
        editor.press(keys);
        QTEST(editor.currentRow(), "row");
        // The phrase found is selected alone, so a Delete after a search removes just that one.
        QCOMPARE(editor.selected(), QList<int>{editor.currentRow()});
        QTEST(editor.dialogs.told, "told");
        QCOMPARE(QApplication::focusWidget(), editor.view("questionsView"));
    }

    // The search offers the text it looked for last.
    void findOffersTheLastText()
    {
        Editor editor;
        editor.dialogs.findText = QStringLiteral("três");
        editor.press({"Ctrl+F", "Ctrl+F"});
        QCOMPARE(editor.dialogs.findAsked, (QStringList{"", "três"}));
        // The second search starts on the row where the first one stopped and finds it again,
        // instead of going on as F3 does.
        QCOMPARE(editor.currentRow(), 2);
    }

    void readOnly_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("a read-only file") << false;
        QTest::newRow("a file in a read-only folder") << true;
    }

    // A file that cannot be saved is told at once, for what it is; "Salvar como..." keeps the edits
    // in a new file with the same look, and the window goes on with it.
    void readOnly()
    {
        QFETCH(bool, folder);
        test::TempDatabase database(FiveSql);
        const QString file = database.file();
        // The whole file is kept to show, at the end, that neither the refused save nor the work
        // on the copy changed a byte of it.
        const QByteArray before = database.bytes();
        const auto everyone = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const auto entering = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        // Only one obstacle at a time: when the folder is the read-only one, the file itself can
        // be written by everyone, so the message has to name the folder.
        QFile::setPermissions(file,
                              folder ? everyone | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther : everyone);
        // The folder keeps its execute bits in both cases, since without them the file in it could
        // not be opened at all.
        QFile::setPermissions(database.dir(),
                              everyone | entering | (folder ? QFile::Permissions() : QFile::WriteOwner));
        if (test::writableByAnotherUser(folder ? database.dir() : file))
            QSKIP("Nothing here keeps the file or its folder read-only: wine holds Windows' read-only attribute "
                  "as the file's mode bits, which root writes through, and Windows has no read-only folder.");
        test::ScriptedEditorDialogs dialogs;
        EditorWindow window(dialogs);
        // Root writes through any file mode; as another user the file or its folder can only be read.
        test::actAsAnotherUser(true);
        // The other user is used for this call alone. The checks and the permission changes need
        // the rights the test started with.
        const bool opened = window.openFile(file);
        test::actAsAnotherUser(false);
        QVERIFY(opened);
        QCOMPARE(dialogs.told.size(), 1);
        const QString told = folder ? QStringLiteral("A pasta \"%1\" é somente leitura").arg(database.dir())
                                    : QStringLiteral("O arquivo \"%1\" é somente leitura").arg(file);
        QVERIFY2(dialogs.told[0].startsWith(told), qPrintable(dialogs.told[0]));
        QVERIFY(dialogs.told[0].contains(QStringLiteral("Salvar como...")));

        PhraseModel& questions = window.document()->model(PhraseTable::Pergs);
        // This window is never shown and has no focus, so the edit goes through the document and
        // the commands through their actions, not through keys.
        window.document()->remove(questions, {0});
        // Ctrl+S tells the same, not what the engine makes of it.
        test::actAsAnotherUser(true);
        window.findChild<QAction*>(QStringLiteral("saveAction"))->trigger();
        test::actAsAnotherUser(false);
        QCOMPARE(dialogs.told.size(), 2);
        // The save must give the same explanation as the opening, and the edit stays in the window
        // for "Salvar como...".
        QCOMPARE(dialogs.told[1], dialogs.told[0]);
        QVERIFY(window.isWindowModified());
        QTemporaryDir elsewhere;
        dialogs.fileName = elsewhere.filePath(QStringLiteral("Cópia.mdb"));
        window.findChild<QAction*>(QStringLiteral("saveAsAction"))->trigger();
        QCOMPARE(dialogs.told.size(), 2);
        // From here the window works on the copy: its title, its modified mark and the next save
        // all refer to the new file.
        QCOMPARE(window.document()->file(), dialogs.fileName);
        QVERIFY(!window.isWindowModified());
        QCOMPARE(window.windowTitle(), QStringLiteral("Cópia.mdb — Frases do Kivo[*]"));
        QCOMPARE(questionsOf(dialogs.fileName), (QStringList{"dois", "três", "quatro", "cinco"}));
        QCOMPARE(test::answersOf(dialogs.fileName), test::answersOf(file));
        // quote() turns a null into text. Without it a single null column would make the whole
        // joined value null, and the comparison would no longer tell the two looks apart.
        const QString look = QStringLiteral("SELECT quote(lbl1font) || quote(lbl1caption) || quote(lbl1cor) || "
                                            "quote(txtCor) || quote(cmdCaption) || quote(Txtitalic) FROM Config");
        QCOMPARE(test::columnOf(dialogs.fileName, look), test::columnOf(file, look));
        QCOMPARE(database.bytes(), before);
        // The history goes on in the copy: the removal undone there comes back there.
        QVERIFY(window.findChild<QAction*>(QStringLiteral("undoAction"))->isEnabled());
        // Undoing past the save brings "um" back, and the save that follows must write to the copy
        // and leave the read-only file alone.
        window.findChild<QAction*>(QStringLiteral("undoAction"))->trigger();
        window.findChild<QAction*>(QStringLiteral("saveAction"))->trigger();
        QCOMPARE(questionsOf(dialogs.fileName), Five);
        QCOMPARE(dialogs.told.size(), 2);
        QCOMPARE(database.bytes(), before);
        // The owner gets the write permission back so that the temporary folder can be emptied and
        // removed.
        QFile::setPermissions(database.dir(), everyone | entering | QFile::WriteOwner);
    }

    void damagedRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("damagePage");
        QTest::addColumn<QString>("because");
        QTest::newRow("a page that cannot be read") << test::ManyQuestions << true << "danificado";
    }

    // A row that cannot be read is named by its number, and the status bar counts the rows read.
    void damagedRows()
    {
        QFETCH(QString, sql);
        QFETCH(bool, damagePage);
        QFETCH(QString, because);
        test::TempDatabase database(sql);
        if (damagePage)
            test::damageLastPage(database.file());
        test::ScriptedEditorDialogs dialogs;
        // One page covers the whole table, so the read meets the damage while the file opens.
        EditorWindow window(dialogs, 5000);
        QVERIFY(window.openFile(database.file()));
        const PhraseModel& questions = window.document()->model(PhraseTable::Pergs);
        const qint64 read = questions.readCount();
        QVERIFY(read < questions.fileCount());
        if (!damagePage)
            QCOMPARE(read, 2);
        QCOMPARE(dialogs.told.size(), 1);
        // Reading stops at the first row that fails, so its number is one more than the rows read:
        // with 2 read, it is question 3.
        QVERIFY2(dialogs.told[0].startsWith(QStringLiteral("A pergunta %1 não pode ser lida. ").arg(read + 1)),
                 qPrintable(dialogs.told[0]));
        QVERIFY2(dialogs.told[0].contains(because), qPrintable(dialogs.told[0]));
        // The status bar writes numbers the Brazilian way, 3000 as "3.000", so the expected text
        // is built with the same locale and not with the machine's.
        const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
        const QString status = window.findChild<QLabel*>(QStringLiteral("status"))->text();
        QVERIFY2(status.contains(QStringLiteral("%1 de %2 perguntas lidas")
                                     .arg(portuguese.toString(read), portuguese.toString(questions.fileCount()))),
                 qPrintable(status));
    }

    // A phrase too long to read shows in its place as the view reaches it, after Ctrl+End too,
    // counted with the others; Delete removes it and Ctrl+S saves the rest.
    void aPhraseTooLongToReadShowsInItsPlace()
    {
        // A hundred questions with rowids 1 to 100, the one with rowid 60 replaced by 100,000
        // characters. It is row 59 of the list. The page of 2 leaves the rows in the middle unread
        // when Ctrl+End jumps to the end.
        Editor editor(QStringLiteral("DELETE FROM Pergs; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
                                     "n WHERE i < 100) INSERT INTO Pergs(rowid, Perg) SELECT i, 'Pergunta ' || i FROM "
                                     "n; UPDATE Pergs SET Perg = printf('%.*c', 100000, 'x') WHERE rowid = 60;"),
                      2);
        QVERIFY(QTest::qWaitForWindowActive(&editor.window));
        editor.press({"Ctrl+End"});
        QCOMPARE(editor.currentRow(), 99);
        QTableView* view = editor.view("questionsView");
        // Goes up one key at a time, so the view reaches the long phrase from below, as a
        // performer would.
        while (editor.currentRow() > 59)
            editor.press({"Up"});
        QCoreApplication::processEvents();
        QVERIFY(editor.questions().isTooLong(59));
        // The model gives a short text in place of the phrase, and the row keeps its position
        // among the others.
        QVERIFY(editor.questions()
                    .data(editor.questions().index(59, 0))
                    .toString()
                    .startsWith(QStringLiteral("(frase longa")));
        QVERIFY(view->visualRect(editor.questions().index(59, 0)).isValid());
        QCOMPARE(editor.dialogs.told, QStringList());
        const QString status = editor.window.findChild<QLabel*>(QStringLiteral("status"))->text();
        QVERIFY2(status.contains(QStringLiteral("100 perguntas")), qPrintable(status));
        editor.press({"F2"});
        // F2 must not open a cell editor here: what would be edited is the text standing in for
        // the phrase, and saving it would replace the real one.
        QCOMPARE(view->indexWidget(view->currentIndex()), nullptr);
        editor.press({"Delete", "Ctrl+S"});
        QCOMPARE(editor.dialogs.told, QStringList());
        const QStringList saved = questionsOf(editor.database.file());
        QCOMPARE(saved.size(), 99);
        // With rowid 60 gone, the phrase that followed it takes position 59.
        QCOMPARE(saved[59], QStringLiteral("Pergunta 61"));
    }

    // A long import shows its progress and can be stopped there, leaving the list as it was.
    void aLongImportCanBeCancelled()
    {
        Editor editor;
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("muitas.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each line is 50 bytes, so a block is 1,000,000 bytes and the forty written below make
        // 800,000 phrases in 40 MB. The import has to last long enough for the timer to catch its
        // progress dialog.
        const QByteArray lines = QByteArray("Você acredita em destino? Ou prefere não saber?\n").repeated(20000);
        for (int i = 0; i < 40; ++i)
            file.write(lines);
        file.close();
        editor.dialogs.fileName = text;
        QString label;
        QTimer cancel;
        // trigger() below does not return until the import is over, so the cancelling comes from a
        // timer that fires while the import lets events through.
        connect(&cancel, &QTimer::timeout, &editor.window, [&] {
            auto* progress = editor.window.findChild<QProgressDialog*>(QStringLiteral("importProgress"));
            // The dialog may exist before it is shown, so it must be visible to count. The label
            // is empty only until the first catch, which keeps the later ticks from doing this
            // again.
            if (progress && progress->isVisible() && label.isEmpty()) {
                label = progress->labelText();
                QCOMPARE(progress->findChild<QPushButton*>()->text(), QStringLiteral("Cancelar"));
                progress->cancel();
            }
        });
        cancel.start(10);
        editor.action("importAction")->trigger();
        // Also shows that the dialog did appear: an import that finished before the timer saw it
        // would leave the label empty.
        QCOMPARE(label, QStringLiteral("Importando as frases de \"muitas.txt\"..."));
        QCOMPARE(editor.shown(), Five);
        // A cancelled import leaves no step in the history, so there is nothing to undo and
        // nothing to save.
        QCOMPARE(editor.window.document()->undoStack().count(), 0);
        QCOMPARE(editor.dialogs.told, QStringList());
    }

private:
    // A member, so the folder lasts as long as the test object and is removed with it.
    // initTestCase() points the user's settings here, which keeps the runs away from the real
    // recent files.
    QTemporaryDir settings;
};

// Supplies main() with the application object the widgets need and runs the slots. The moc file
// has to be included after it because the class with Q_OBJECT is declared in this source and not
// in a header.
QTEST_MAIN(TestEditorWindow)
#include "test_editor_window.moc"
