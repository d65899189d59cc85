// "Frases do Kivo" as a performer drives it: from the keyboard, through its menus, and closing it.
#include "editor/EditorWindow.h"
#include "support/EditorSupport.h"
#include "support/StoreSupport.h"
#include "translations/QtTranslations.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kivo;
using editor::EditorDialogs;
using editor::EditorWindow;
using editor::PhraseModel;
using store::PhraseTable;
using test::questionsOf;

namespace {

const QStringList Five = {"um", "dois", "três", "quatro", "cinco"};
const QString FiveSql = QStringLiteral("DELETE FROM Pergs; INSERT INTO Pergs(Perg) VALUES ('um'), ('dois'), ('três'), "
                                       "('quatro'), ('cinco');");

// The editor shown over a fresh phrase file, with scripted dialogs.
struct Editor {
    explicit Editor(const QString& sql = FiveSql) : database(sql), window(dialogs)
    {
        window.openFile(database.file());
        window.show();
        QApplication::setActiveWindow(&window);
    }

    QTableView* view(const char* name) { return window.findChild<QTableView*>(QLatin1String(name)); }
    QTabWidget* tabs() { return window.findChild<QTabWidget*>(QStringLiteral("tabs")); }
    QAction* action(const char* name) { return window.findChild<QAction*>(QLatin1String(name)); }
    PhraseModel& questions() { return window.document()->model(PhraseTable::Pergs); }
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
            const QStringList strokes =
                key.startsWith(QLatin1String("type:")) ? key.mid(5).split(QString()) : QStringList{key};
            for (const QString& stroke : strokes) {
                if (stroke.isEmpty())
                    continue;
                QWidget* focus = QApplication::focusWidget();
                QVERIFY2(focus, qPrintable(key));
                const QKeyCombination combination = QKeySequence(stroke)[0];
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

    test::TempDatabase database;
    test::ScriptedEditorDialogs dialogs;
    EditorWindow window;
};

} // namespace

class TestEditorWindow : public QObject {
    Q_OBJECT

private slots:
    void opensOnTheFirstQuestion()
    {
        Editor editor;
        QVERIFY(QTest::qWaitForWindowActive(&editor.window));
        QCOMPARE(editor.window.windowTitle(), QStringLiteral("Frases do Kivo[*]"));
        QVERIFY(!editor.window.isWindowModified());
        QCOMPARE(editor.tabs()->currentIndex(), 0);
        QCOMPARE(editor.tabs()->tabText(0).remove(QLatin1Char('&')), QStringLiteral("Perguntas"));
        QCOMPARE(editor.tabs()->tabText(1).remove(QLatin1Char('&')), QStringLiteral("Respostas"));
        QTableView* questions = editor.view("questionsView");
        QCOMPARE(QApplication::focusWidget(), questions);
        QCOMPARE(questions->currentIndex().row(), 0);
        QCOMPARE(questions->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(questions->selectionModel()->selectedRows().first().row(), 0);
        QCOMPARE(questions->model()->headerData(0, Qt::Vertical).toInt(), 1);
        QCOMPARE(editor.dialogs.told, QStringList());
    }

    // The file dialogs are Qt's own: their buttons must speak Portuguese too.
    void qtSpeaksPortuguese()
    {
        QVERIFY(installQtTranslations());
        QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Abrir"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    }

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
        QTest::newRow("Ctrl+S saves the edit still open")
            << QStringList{"Insert", "type:no meio", "Ctrl+S"}
            << QStringList{"um", "no meio", "dois", "três", "quatro", "cinco"} << false
            << QStringList{"um", "no meio", "dois", "três", "quatro", "cinco"} << 0;
        QTest::newRow("typing over a row replaces it")
            << QStringList{"Down", "type:Dois?", "Return"} << QStringList{"um", "Dois?", "três", "quatro", "cinco"}
            << true << Five << 0;
        QTest::newRow("Delete removes the selected row")
            << QStringList{"Down", "Delete"} << QStringList{"um", "três", "quatro", "cinco"} << true << Five << 0;
        QTest::newRow("Delete removes every selected row")
            << QStringList{"Shift+Down", "Shift+Down", "Delete"} << QStringList{"quatro", "cinco"} << true << Five << 0;
        QTest::newRow("Ctrl+Down moves the selected rows together")
            << QStringList{"Down", "Shift+Down", "Ctrl+Down", "Ctrl+Down"}
            << QStringList{"um", "quatro", "cinco", "dois", "três"} << true << Five << 0;
        QTest::newRow("the last row does not go down")
            << QStringList{"Ctrl+End", "Ctrl+Down"} << Five << false << Five << 0;
        QTest::newRow("Ctrl+Z undoes and Ctrl+Shift+Z redoes")
            << QStringList{"Delete", "Delete", "Ctrl+Z", "Ctrl+Z", "Ctrl+Shift+Z"}
            << QStringList{"dois", "três", "quatro", "cinco"} << true << Five << 0;
        QTest::newRow("undoing to the saved state leaves nothing to save")
            << QStringList{"Ctrl+Down", "Ctrl+Z"} << Five << false << Five << 0;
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
        QTest::newRow("Insert then Escape takes back the new row only")
            << QStringList{"Delete", "Insert", "Escape", "Ctrl+Z"} << Five << false << Five << 0;
        QTest::newRow("Insert then Escape leaves nothing to redo")
            << QStringList{"Insert", "Escape", "Ctrl+Shift+Z"} << Five << false << Five << 0;
        QTest::newRow("Escape in a later edit keeps an empty row ended with Enter")
            << QStringList{"Insert", "Return", "Down", "Up", "F2", "type:x", "Escape"}
            << QStringList{"um", "", "dois", "três", "quatro", "cinco"} << true << Five << 0;
        QTest::newRow("Ctrl+Z brings back the tab of the edit")
            << QStringList{"Delete", "Ctrl+Tab", "Ctrl+Z"} << Five << false << Five << 0;
    }

    void keys()
    {
        QFETCH(QStringList, keys);
        Editor editor;
        QVERIFY(QTest::qWaitForWindowActive(&editor.window));
        editor.press(keys);
        QTEST(editor.shown(), "shown");
        QTEST(editor.window.isWindowModified(), "modified");
        QTEST(questionsOf(editor.database.file()), "saved");
        QTEST(editor.tabs()->currentIndex(), "tab");
        QFETCH(int, tab);
        QCOMPARE(QApplication::focusWidget(), editor.view(tab == 0 ? "questionsView" : "answersView"));
        QCOMPARE(editor.dialogs.told, QStringList());
    }

    // The menu shows the keys to press, not Qt's name for one that no keyboard has.
    void theMenuShowsTheTabKeys_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("keys");
        QTest::newRow("next tab") << "nextTabAction"
                                  << "Ctrl+Tab";
        QTest::newRow("previous tab") << "previousTabAction"
                                      << "Ctrl+Shift+Tab";
    }

    void theMenuShowsTheTabKeys()
    {
        QFETCH(QString, action);
        Editor editor;
        QTEST(editor.action(action.toLatin1().constData())->shortcut().toString(), "keys");
    }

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
        editor.dialogs.choice = static_cast<EditorDialogs::Choice>(choice);
        QTEST(editor.window.close(), "closed");
        QTEST(editor.dialogs.askedToSave, "asked");
        QTEST(questionsOf(editor.database.file()), "saved");
        QCOMPARE(editor.window.isWindowModified(), edited && choice != static_cast<int>(EditorDialogs::Choice::Save));
    }

    // "Abrir..." opens another phrase file; one the oracle would refuse is refused with its message,
    // and the open file stays.
    void openAnother_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QByteArray>("bytes");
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
            QFile file(other.file());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        editor.dialogs.fileName = other.file();
        editor.action("openAction")->trigger();
        if (refusal.isEmpty()) {
            QCOMPARE(editor.dialogs.told, QStringList());
            QCOMPARE(editor.window.document()->file(), other.file());
            QCOMPARE(editor.shown(), QStringList{"outra"});
            QCOMPARE(QApplication::focusWidget(), editor.view("questionsView"));
        } else {
            QCOMPARE(editor.dialogs.told.size(), 1);
            QVERIFY2(editor.dialogs.told[0].startsWith(refusal.arg(QDir::toNativeSeparators(other.file()))),
                     qPrintable(editor.dialogs.told[0]));
            QCOMPARE(editor.window.document()->file(), first);
            QCOMPARE(editor.shown(), Five);
        }
    }

    void openingWithUnsavedEditsAsksFirst()
    {
        Editor editor;
        editor.press({"Delete"});
        test::TempDatabase other;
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
        test::ScriptedEditorDialogs dialogs;
        EditorWindow window(dialogs);
        QTemporaryDir empty;
        QVERIFY(!window.openFile(empty.filePath(QStringLiteral("Kivo.mdb"))));
        QCOMPARE(dialogs.told.size(), 1);
        QVERIFY(dialogs.told[0].contains(QStringLiteral("não foi encontrado")));
        QVERIFY(!window.document());
        for (const char* name :
             {"saveAction", "insertAction", "removeAction", "upAction", "downAction", "importAction", "exportAction"})
            QVERIFY2(!window.findChild<QAction*>(QLatin1String(name))->isEnabled(), name);
        QVERIFY(window.findChild<QAction*>(QStringLiteral("openAction"))->isEnabled());
    }

    // A page of the first read that cannot be read is told as the file opens.
    void damageInTheFirstPageIsTold()
    {
        test::TempDatabase database(test::ManyQuestions);
        test::damageLastPage(database.file());
        test::ScriptedEditorDialogs dialogs;
        EditorWindow window(dialogs, 5000);
        QVERIFY(window.openFile(database.file()));
        QCOMPARE(dialogs.told.size(), 1);
        QCOMPARE(dialogs.told[0], window.document()->model(PhraseTable::Pergs).damage());
        QVERIFY(dialogs.told[0].contains(QDir::toNativeSeparators(database.file())));
    }

    void emptyListIsNotSaved()
    {
        Editor editor;
        editor.press({"Ctrl+A", "Delete", "Ctrl+S"});
        QCOMPARE(editor.dialogs.told.size(), 1);
        QVERIFY(editor.dialogs.told[0].contains(QStringLiteral("a lista de perguntas está vazia")));
        QVERIFY(editor.window.isWindowModified());
        QCOMPARE(questionsOf(editor.database.file()), Five);
    }

    void importAndExportThroughTheMenus()
    {
        Editor editor;
        QTemporaryDir dir;
        const QString text = dir.filePath(QStringLiteral("novas.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Você acredita em destino?\n\nQuem pensa em mim agora?\n");
        file.close();
        editor.dialogs.fileName = text;
        editor.press({"Down"});
        editor.action("importAction")->trigger();
        QCOMPARE(editor.shown(), (QStringList{"um", "dois", "Você acredita em destino?", "Quem pensa em mim agora?",
                                              "três", "quatro", "cinco"}));
        QCOMPARE(editor.view("questionsView")->selectionModel()->selectedRows().size(), 2);

        editor.press({"Ctrl+Tab"});
        const QString exported = dir.filePath(QStringLiteral("respostas.txt"));
        editor.dialogs.fileName = exported;
        editor.action("exportAction")->trigger();
        QFile in(exported);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(in.readAll()),
                 test::answersOf(editor.database.file()).join(QLatin1Char('\n')) + QLatin1Char('\n'));
        QCOMPARE(editor.dialogs.told, QStringList());
    }
};

QTEST_MAIN(TestEditorWindow)
#include "test_editor_window.moc"
