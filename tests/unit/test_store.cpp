/*
 * Runs the store against real SQLite files, from cursors and saved appearances to transactions,
 * damage checks and the wording of errors. A test usually builds its own temporary database,
 * shapes it with SQL or by overwriting raw bytes, and then opens it through Database or
 * Connection. Results are checked through the same interface, by a separate query on the file, or
 * by comparing the file's bytes before and after. The functions ending in _data supply the rows
 * for the test of the same name. The test class has no fields, so no test hands anything to the
 * next.
 */
#include "store/Appearance.h"
#include "store/BackgroundCheck.h"
#include "store/Database.h"
#include "store/Files.h"
#include "store/LargePages.h"
#include "support/StoreSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <future>

using namespace kivo;
using namespace kivo::store;
using kivo::test::TempDatabase;

namespace {

// Clears the phrases the temporary database starts with, so that tests can count on exactly these
// three, in this order.
const char* ThreeQuestions = "DELETE FROM Pergs; INSERT INTO Pergs(Perg) VALUES ('um'), ('dois'), ('três');";

std::string perg(const Dynaset& cursor)
{
    return cursor.field("Perg").toText().value_or("<null>");
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    // A new cursor already stands on the first record, so the first advance gives "dois". Six
    // advances over three records cross the end twice, which also shows that the second turn is
    // like the first.
    void cursorVisitsRecordsInOrderAndWraps()
    {
        TempDatabase db(ThreeQuestions);
        Database database(db.file().toStdString());
        Dynaset cursor = database.CreateDynaset("Pergs");
        QCOMPARE(perg(cursor), std::string("um"));
        std::vector<std::string> seen;
        for (int i = 0; i < 6; ++i) {
            advanceWithWrap(cursor);
            seen.push_back(perg(cursor));
        }
        QCOMPARE(seen, (std::vector<std::string>{"dois", "três", "um", "dois", "três", "um"}));
    }

    // With a single record each advance runs off the end at once, so the wrap must come back to
    // the record it left.
    void oneRecordTableWrapsToItself()
    {
        TempDatabase db("DELETE FROM Pergs; INSERT INTO Pergs VALUES ('só');");
        Database database(db.file().toStdString());
        Dynaset cursor = database.CreateDynaset("Pergs");
        for (int i = 0; i < 3; ++i) {
            advanceWithWrap(cursor);
            QCOMPARE(perg(cursor), std::string("só"));
        }
    }

    // Eof means past the last record, not on it: after two moves the cursor stands on "três" and
    // Eof is still false. The third move leaves no current record, and reading a field from there
    // must throw.
    void moveNextReachesEofAfterLastRecord()
    {
        TempDatabase db(ThreeQuestions);
        Database database(db.file().toStdString());
        Dynaset cursor = database.CreateDynaset("Pergs");
        cursor.MoveNext();
        cursor.MoveNext();
        QVERIFY(!cursor.Eof());
        cursor.MoveNext();
        QVERIFY(cursor.Eof());
        QVERIFY_THROWS_EXCEPTION(StoreError, cursor.field("Perg"));
    }

    // This cursor names no phrase column, so it stops on the Null record. A cursor created with
    // "Perg" as its second argument would pass over it, as aFirstNullPhraseIsPassedOver shows.
    void nullStaysDistinctFromEmptyText()
    {
        TempDatabase db("DELETE FROM Pergs; INSERT INTO Pergs VALUES (NULL), ('');");
        Database database(db.file().toStdString());
        Dynaset cursor = database.CreateDynaset("Pergs");
        QVERIFY(cursor.field("Perg").isNull());
        cursor.MoveNext();
        QCOMPARE(cursor.field("Perg"), Value(""));
    }

    // Column names match whatever their case: TXTITALIC finds Txtitalic. The second name contains
    // a quote and more SQL; since it names no column it must be refused, and never become part of
    // a statement.
    void fieldNamesAreCheckedAgainstTheTable()
    {
        TempDatabase db;
        Database database(db.file().toStdString());
        Dynaset cursor = database.CreateDynaset("Config");
        QCOMPARE(cursor.field("TXTITALIC"), Value(0));
        QVERIFY_THROWS_EXCEPTION(StoreError, cursor.field("Perg\" FROM Pergs --"));
    }

    // SQLite by default creates a file that is not there. The folder must still be empty
    // afterwards, so neither a database nor a side file may appear.
    void openingNeverCreatesAFile()
    {
        QTemporaryDir dir;
        const std::string missing = dir.filePath("Kivo.mdb").toStdString();
        QVERIFY_THROWS_EXCEPTION(StoreError, Database{missing});
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // A content that starts with "sql:" is a script to run on a sound database; anything else
    // replaces the file's bytes, an empty content leaving a file of length zero.
    void badFilesAreReportedByName_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("expected");
        QTest::newRow("an empty file") << QByteArray() << "Pergs"
                                       << "está vazio";
        QTest::newRow("a text file") << QByteArray("isto não é um banco de dados\n").repeated(200) << "Pergs"
                                     << "não é um banco de dados válido";
        QTest::newRow("a missing table") << QByteArray("sql:DROP TABLE Resps;") << "Resps"
                                         << "A tabela Resps não existe";
        QTest::newRow("an empty table") << QByteArray("sql:DELETE FROM Pergs;") << "Pergs"
                                        << "está vazia";
    }

    void badFilesAreReportedByName()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, table);
        QFETCH(QString, expected);
        TempDatabase db;
        if (content.startsWith("sql:")) {
            db.exec(QString::fromUtf8(content.mid(4)));
        } else {
            QFile file(db.file());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        }
        // Taken once the file has been spoilt, so the comparison at the end shows that the failed
        // attempt changed nothing.
        const QByteArray before = db.bytes();
        try {
            Database database(db.file().toStdString());
            // The fault may come out on opening, on creating the cursor or on the first move. The
            // test accepts any of these, as long as the message names the fault and the file.
            database.CreateDynaset(table.toStdString()).MoveFirst();
            QFAIL("no error");
        } catch (const StoreError& error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(expected), qPrintable(message));
            QVERIFY2(message.contains(db.file()), qPrintable(message));
        }
        QCOMPARE(db.bytes(), before);
    }

    // The exact spelling "Kivo.mdb" wins; failing that, the first name in byte order that differs
    // only in case. Capitals sort before small letters, so of "kivo.mdb", "KIVO.MDB" and
    // "kIVO.mdb" the second is chosen. With no match the usual name comes back although no such
    // file exists, leaving it to the opening to report that.
    void oneRuleChoosesThePhraseFile_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("the usual spelling") << QStringList{"Kivo.mdb"} << "Kivo.mdb";
        QTest::newRow("only the lower-case spelling") << QStringList{"kivo.mdb"} << "kivo.mdb";
        QTest::newRow("both spellings") << QStringList{"kivo.mdb", "Kivo.mdb"} << "Kivo.mdb";
        QTest::newRow("two other spellings, in byte order")
            << QStringList{"kivo.mdb", "KIVO.MDB", "kIVO.mdb"} << "KIVO.MDB";
        QTest::newRow("a name that only starts like it") << QStringList{"Kivo.mdb.bak", "kivo.md"} << "Kivo.mdb";
        QTest::newRow("an empty folder") << QStringList{} << "Kivo.mdb";
    }

    void oneRuleChoosesThePhraseFile()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        // The files stay empty: the choice goes by their names, not by what they hold.
        for (const QString& name : present) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Where the file system ignores case, as Windows' does, "Kivo.mdb" as spelled is there
        // whenever any spelling is, and it is that same file.
        const std::filesystem::path folder = dir.path().toStdString();
        QCOMPARE(phraseFile(folder),
                 folder / (test::fileSystemIgnoresCase() ? std::string("Kivo.mdb") : chosen.toStdString()));
    }

    // The program folder may be anybody's, such as "C:\Users\João\Área de Trabalho\Kivo": its path
    // reaches the engine, the file system and the messages whole.
    void aFolderNamedWithAccentsAndSpacesHoldsTheFile()
    {
        TempDatabase db(ThreeQuestions);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("João/Área de Trabalho/Kivo"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(db.file(), folder + QStringLiteral("/Kivo.mdb")));
        // The UTF-8 text is converted explicitly because on Windows a path built from a narrow
        // string is read in the system's code page, which would garble the accents.
        const std::filesystem::path path = phraseFile(pathFromUtf8(folder.toStdString()));
        QCOMPARE(QString::fromStdString(utf8(path)), QDir::toNativeSeparators(folder + QStringLiteral("/Kivo.mdb")));
        Database database(path);
        QCOMPARE(perg(database.CreateDynaset("Pergs")), std::string("um"));
        try {
            // The folder exists but this file does not, so the opening fails and its message must
            // show the accented folder unbroken.
            Database missing(pathFromUtf8(folder.toStdString() + "/Outro.mdb"));
            QFAIL("no error");
        } catch (const StoreError& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains(QDir::toNativeSeparators(folder)), error.what());
        }
    }

    // A build of the phrase file puts the new file over the old one.
    void replacingAFileTakesThePlaceOfTheOldOne()
    {
        QTemporaryDir dir;
        // The QFile is closed when the lambda returns, before the replacement starts. Windows
        // would otherwise refuse to rename or replace a file that is still open.
        const auto write = [&](const QString& name, const QByteArray& content) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        };
        write(QStringLiteral("Kivo.mdb"), "velho");
        write(QStringLiteral("Área nova.tmp"), "novo");
        const auto path = [&](const QString& name) { return pathFromUtf8(dir.filePath(name).toStdString()); };
        // The result is true on failure, as with an error code, so the negation here means
        // success. The new file takes the old name and its own name disappears.
        QVERIFY(!replaceFile(path(QStringLiteral("Área nova.tmp")), path(QStringLiteral("Kivo.mdb"))));
        QCOMPARE(TempDatabase::bytesOf(dir.filePath(QStringLiteral("Kivo.mdb"))), QByteArray("novo"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Área nova.tmp"))));
        // With no source file the call must fail and leave the target as it was, still holding
        // "novo".
        QVERIFY(replaceFile(path(QStringLiteral("ausente.tmp")), path(QStringLiteral("Kivo.mdb"))));
        QCOMPARE(TempDatabase::bytesOf(dir.filePath(QStringLiteral("Kivo.mdb"))), QByteArray("novo"));
    }

    // Every length of SQL the engine may refuse, so that each statement of a cursor in turn is the
    // first one refused; whatever fails, no statement stays behind on the connection.
    void aFailingCursorLeavesNoStatementBehind()
    {
        TempDatabase db;
        Database database(db.file().toStdString());
        // The raw handle is needed for two things the store's cursors do not offer here: lowering
        // the engine's limit on SQL length, and walking the list of open statements.
        sqlite3* handle = database.connection().raw();
        int failures = 0;
        for (int length = 1; length <= 1000; ++length) {
            // The limit belongs to the connection and grows by one byte each round. Short limits
            // refuse the cursor's first statement; longer ones let that through and refuse a later
            // one, until the whole cursor can be created.
            sqlite3_limit(handle, SQLITE_LIMIT_SQL_LENGTH, length);
            try {
                Dynaset cursor = database.CreateDynaset("Config");
                // Given a null statement, sqlite3_next_stmt returns the first one open on the
                // connection. Finding one while the cursor lives proves that the check after the
                // block can see a leftover.
                QVERIFY(sqlite3_next_stmt(handle, nullptr) != nullptr);
            } catch (const StoreError&) {
                ++failures;
            }
            // By now the cursor has either been destroyed at the end of the try block or never
            // finished its creation. In both cases the connection must have no statement left.
            QCOMPARE(sqlite3_next_stmt(handle, nullptr), nullptr);
        }
        // Both outcomes have to occur. If each round failed, or none did, the sweep would not have
        // crossed the lengths at which the cursor's statements are refused.
        QVERIFY(failures > 0 && failures < 1000);
    }

    // Under SQLite's rollback journal a reader that keeps its lock stops another connection from
    // committing. The two cursors therefore stay open during the write, to show that they hold no
    // such lock between calls.
    void secondConnectionWritesWhileCursorsStayOpen()
    {
        TempDatabase db(ThreeQuestions);
        Database first(db.file().toStdString());
        Dynaset pergs = first.CreateDynaset("Pergs");
        Dynaset config = first.CreateDynaset("Config");
        pergs.MoveNext();

        Database second(db.file().toStdString());
        Dynaset writer = second.CreateDynaset("Config");
        writer.MoveFirst();
        // The order matters: Edit opens the change, setField collects the values and Update writes
        // them to the record the cursor stands on.
        writer.Edit();
        // The spaces at both ends must survive the round trip, so nothing on the way may trim the
        // text.
        writer.setField("lbl1caption", Value("  Nova frase  "));
        // This lies eight above the lowest 32-bit signed number, so it shows whether the sign and
        // full width are kept.
        writer.setField("lbl1cor", Value(-2147483640));
        writer.Update();

        // The first cursor keeps its place through the other connection's write: it moved once
        // before it and still stands on the second question.
        QCOMPARE(perg(pergs), std::string("dois"));
        Dynaset reread = first.CreateDynaset("Config");
        QCOMPARE(reread.field("lbl1caption"), Value("  Nova frase  "));
        QCOMPARE(reread.field("lbl1cor"), Value(-2147483640));
    }

    // Each of the eleven fields is written and read under the same name, and a Null one reads as nothing.
    void aSavedLookReadsBackFieldByField()
    {
        TempDatabase db;
        // The texts all differ, and so do the two colours, so a value written to the wrong column
        // of the same kind shows up in the comparisons.
        const Appearance saved{.lbl1font = "Arial",
                               .lbl1caption = "Pergunte",
                               .lbl1cor = 255,
                               .txtFont = "Courier New",
                               .txtCor = -2147483640,
                               .cmdCaption = "&Vai",
                               .lbl1sublinhado = true,
                               .lbl1bold = false,
                               .lbl1italic = true,
                               .txtbold = true,
                               .Txtitalic = false};
        // The writer is given the folder, not the file, and finds the phrase file in it. It is a
        // temporary, gone before the database is opened for reading.
        AppearanceWriter(db.dir().toStdString()).save(saved);
        Database database(db.file().toStdString());
        Dynaset config = database.CreateDynaset("Config");
        config.MoveFirst();
        const AppearanceRead read = readAppearance(config);
        QCOMPARE(read.lbl1font, std::optional(saved.lbl1font));
        QCOMPARE(read.lbl1caption, std::optional(saved.lbl1caption));
        QCOMPARE(read.lbl1cor, std::optional(saved.lbl1cor));
        QCOMPARE(read.txtFont, std::optional(saved.txtFont));
        QCOMPARE(read.txtCor, std::optional(saved.txtCor));
        QCOMPARE(read.cmdCaption, std::optional(saved.cmdCaption));
        QCOMPARE(read.lbl1sublinhado, std::optional(saved.lbl1sublinhado));
        QCOMPARE(read.lbl1bold, std::optional(saved.lbl1bold));
        QCOMPARE(read.lbl1italic, std::optional(saved.lbl1italic));
        QCOMPARE(read.txtbold, std::optional(saved.txtbold));
        QCOMPARE(read.Txtitalic, std::optional(saved.Txtitalic));
        // A look at the columns without readAppearance, since a writer and a reader that shared
        // the same mistake would still agree with each other. It also fixes the stored form of the
        // flags: true is -1 and false is 0.
        QCOMPARE(db.row("SELECT lbl1font, lbl1caption, lbl1cor, txtFont, txtCor, cmdCaption, lbl1sublinhado, "
                        "lbl1bold, lbl1italic, txtbold, Txtitalic FROM Config"),
                 QStringList(
                     {"Arial", "Pergunte", "255", "Courier New", "-2147483640", "&Vai", "-1", "0", "-1", "-1", "0"}));

        db.exec("UPDATE Config SET txtCor = NULL;");
        // The row was changed behind the cursor's back, so the cursor must move to it again to
        // read the new Null.
        config.MoveFirst();
        QCOMPARE(readAppearance(config).txtCor, std::nullopt);
    }

    void updateTouchesOnlyTheCurrentRow()
    {
        // The database starts with one Config row, so this adds a second. An update that did not
        // name its row would change both captions.
        TempDatabase db("INSERT INTO Config (lbl1caption) VALUES ('segunda');");
        Database database(db.file().toStdString());
        Dynaset config = database.CreateDynaset("Config");
        config.MoveFirst();
        config.Edit();
        config.setField("lbl1caption", Value("primeira"));
        config.Update();
        // The two sort orders bring the first and the last row to the front in turn, so value(0)
        // reads each one's caption.
        QCOMPARE(db.row("SELECT lbl1caption FROM Config ORDER BY rowid").value(0), QString("primeira"));
        QCOMPARE(db.row("SELECT lbl1caption FROM Config ORDER BY rowid DESC").value(0), QString("segunda"));
    }

    void aTransactionRollsBackUnlessCommitted_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("committed") << true;
        QTest::newRow("left without a commit") << false;
    }

    void aTransactionRollsBackUnlessCommitted()
    {
        QFETCH(bool, commit);
        TempDatabase db(ThreeQuestions);
        Connection connection(db.file().toStdString());
        {
            // The inner block sets the moment the transaction ends. The statement is declared
            // after it and so is destroyed first, which means no statement is still open when an
            // uncommitted transaction rolls back.
            Transaction transaction(connection);
            Statement change = connection.prepare("UPDATE Pergs SET Perg = ?1 WHERE Perg = ?2");
            change.bind(1, Value("mudou"));
            change.bind(2, Value("dois"));
            // An UPDATE returns no rows, so step answers false even though it did its work. The
            // number of rows changed is asked of the connection.
            QVERIFY(!change.step());
            QCOMPARE(connection.changes(), 1);
            if (commit)
                transaction.commit();
        }
        // SQLite is back in autocommit mode only when no transaction is open, so this holds after
        // the rollback as well as after the commit.
        QVERIFY(sqlite3_get_autocommit(connection.raw()));
        QCOMPARE(db.row("SELECT group_concat(Perg, ',') FROM Pergs").value(0),
                 commit ? QString("um,mudou,três") : QString("um,dois,três"));
    }

    // Sizes are given in elements of eight bytes around a block of 4 MiB: 4194304 / 8 = 524288
    // elements fill it exactly and 524287 stay just under. The last row, 1179648 + 123, goes a
    // little past 9 MiB, so its end falls on no round boundary.
    void largeListsKeepEveryElementAsTheyGrow_data()
    {
        QTest::addColumn<int>("elements");
        QTest::newRow("small, in ordinary memory") << 1000;
        QTest::newRow("just under a large block") << (4 << 20) / 8 - 1;
        QTest::newRow("a large block, exactly") << (4 << 20) / 8;
        QTest::newRow("past a huge page's bound") << (9 << 20) / 8 + 123;
    }

    // The editor's lists of rowids and rows, whose large blocks are mapped apart and trimmed to a
    // huge page's bounds: every element stays its own through growth, and next to another list.
    void largeListsKeepEveryElementAsTheyGrow()
    {
        QFETCH(int, elements);
        LargeVector<std::int64_t> grown;
        // Allocated before the other list grows and filled with a value that list never holds, so
        // a block that overlaps this one or is trimmed too far shows as a changed element.
        LargeVector<std::int64_t> beside(static_cast<std::size_t>(elements), -1);
        // There is no reserve, so the list outgrows its block many times and its elements move
        // each time. Multiples of seven give each position its own value, which would betray a
        // shifted or lost element.
        for (std::int64_t i = 0; i < elements; ++i)
            grown.push_back(i * 7);
        for (std::int64_t i = 0; i < elements; ++i) {
            if (grown[static_cast<std::size_t>(i)] != i * 7 || beside[static_cast<std::size_t>(i)] != -1)
                QFAIL(qPrintable(QStringLiteral("element %1 changed").arg(i)));
        }
        // clear alone keeps the memory; shrink_to_fit asks for it to be given back. The neighbour
        // is then counted again, since releasing too wide a range would take part of it away.
        grown.clear();
        grown.shrink_to_fit();
        QCOMPARE(std::count(beside.begin(), beside.end(), -1), elements);
    }

    // The values are SQL expressions, pasted into the INSERT below; SQLite's printf('%.*c', n,
    // 'x') repeats the letter n times. The limit counts bytes, not letters: 65536 / 2 + 1 = 32769
    // letters "é" of two bytes make 65538 bytes, so they are refused.
    void aPhraseIsReadUpToTheLimitAndRefusedPastIt_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("read");
        const QString limit = QString::number(MaxPhraseBytes);
        QTest::newRow("text at the limit") << "printf('%.*c', " + limit + ", 'x')" << true;
        QTest::newRow("text one byte past it") << "printf('%.*c', " + limit + " + 1, 'x')" << false;
        QTest::newRow("text of two-byte letters past it") << "printf('%.*c', " + limit + " / 2 + 1, 'é')" << false;
        QTest::newRow("a blob at the limit") << "zeroblob(" + limit + ")" << true;
        QTest::newRow("a blob twice the limit") << "zeroblob(2 * " + limit + ")" << false;
        QTest::newRow("a blob of a hundred megabytes") << "zeroblob(100000000)" << false;
    }

    void aPhraseIsReadUpToTheLimitAndRefusedPastIt()
    {
        QFETCH(QString, value);
        QFETCH(bool, read);
        TempDatabase db("DELETE FROM Pergs; INSERT INTO Pergs VALUES ('um'), (" + value + "), ('três');");
        Database database(db.file().toStdString());
        Dynaset cursor = database.CreateDynaset("Pergs");
        // The value under test is the second record. If it can be read the move lands on it; if
        // not, the move goes on to the third, "três".
        cursor.MoveNext();
        if (read) {
            QCOMPARE(cursor.field("Perg").toText()->size(), MaxPhraseBytes);
            QVERIFY(!cursor.passedOver());
            return;
        }
        // The long phrase is passed over, and the move says so.
        QCOMPARE(perg(cursor), std::string("três"));
        QVERIFY(cursor.passedOver());
        const QString message = QString::fromStdString(cursor.passedOver()->text());
        QVERIFY2(message.contains("passa do limite de 65536 bytes") && message.contains(db.file()),
                 qPrintable(message));
        // The notice belongs to a single move. Going back to "um" passes over nothing, so the
        // earlier notice must be gone.
        cursor.MoveFirst();
        QVERIFY(!cursor.passedOver());
    }

    // Phrases too long to read drop out of the cycle, wherever they stand, and so do Null ones for a
    // cursor over phrases; the others keep their order. A move tells of the phrases it passed over,
    // and only that move.
    void aCycleGoesOnPastPhrasesThatCannotBeRead_data()
    {
        // cycle and told run in step, one entry for each advance, and the record the cursor opens
        // on is not listed. For 'um' and 'dois' followed by one too long, the first advance gives
        // "dois" with nothing to tell; the second passes the long one, wraps to "um" and tells of
        // it.
        QTest::addColumn<QStringList>("phrases");
        QTest::addColumn<QStringList>("cycle");
        QTest::addColumn<QList<bool>>("told");

        const QString tooLong = QStringLiteral("printf('%.*c', 100000, 'x')");
        QTest::newRow("one in the middle")
            << QStringList{"'um'", tooLong, "'três'"} << QStringList{"três", "um", "três", "um"}
            << QList<bool>{true, false, true, false};
        QTest::newRow("two in a row") << QStringList{"'um'", tooLong, tooLong, "'quatro'"}
                                      << QStringList{"quatro", "um", "quatro"} << QList<bool>{true, false, true};
        QTest::newRow("the last one, before the wrap")
            << QStringList{"'um'", "'dois'", tooLong} << QStringList{"dois", "um", "dois", "um"}
            << QList<bool>{false, true, false, true};
        QTest::newRow("a blob of thirty megabytes") << QStringList{"'um'", "zeroblob(30000000)", "'três'"}
                                                    << QStringList{"três", "um"} << QList<bool>{true, false};
        // Each advance passes both long phrases, wraps and lands on the record it started from, so
        // the cycle is "um" again and again, with a notice each time.
        QTest::newRow("every one but the first")
            << QStringList{"'um'", tooLong, tooLong} << QStringList{"um", "um"} << QList<bool>{true, true};
        QTest::newRow("a Null one in the middle")
            << QStringList{"'um'", "NULL", "'três'"} << QStringList{"três", "um", "três"}
            << QList<bool>{true, false, true};
        // The cursor opens on "dois", having passed the Null already. It meets the Null again only
        // after the wrap, so "três" comes without a notice and the following "dois" with one.
        QTest::newRow("a Null first one, at the wrap")
            << QStringList{"NULL", "'dois'", "'três'"} << QStringList{"três", "dois", "três"}
            << QList<bool>{false, true, false};
        QTest::newRow("Null ones beside one too long") << QStringList{"'um'", "NULL", tooLong, "NULL", "'cinco'"}
                                                       << QStringList{"cinco", "um"} << QList<bool>{true, false};
    }

    void aCycleGoesOnPastPhrasesThatCannotBeRead()
    {
        QFETCH(QStringList, phrases);
        QFETCH(QStringList, cycle);
        QFETCH(QList<bool>, told);
        TempDatabase db("DELETE FROM Pergs; INSERT INTO Pergs VALUES (" + phrases.join("), (") + ");");
        Database database(db.file().toStdString());
        // Naming the phrase column makes this a cursor over phrases, which passes over Null
        // records as well as those too long to read.
        Dynaset cursor = database.CreateDynaset("Pergs", "Perg");
        QStringList seen;
        QList<bool> passed;
        for (qsizetype i = 0; i < cycle.size(); ++i) {
            advanceWithWrap(cursor);
            seen.append(QString::fromStdString(perg(cursor)));
            passed.append(cursor.passedOver().has_value());
        }
        QCOMPARE(seen, cycle);
        QCOMPARE(passed, told);
    }

    // A cursor over phrases passes over a first phrase that is Null as well, and tells of it; an empty
    // text is a phrase.
    void aFirstNullPhraseIsPassedOver()
    {
        TempDatabase db("DELETE FROM Pergs; INSERT INTO Pergs VALUES (NULL), (''), ('três');");
        Database database(db.file().toStdString());
        Dynaset cursor = database.CreateDynaset("Pergs", "Perg");
        QCOMPARE(perg(cursor), std::string());
        // A second move to the first record must skip the Null again and tell of it again; the
        // notice checked below is the one from this move.
        cursor.MoveFirst();
        QCOMPARE(perg(cursor), std::string());
        // If nothing was told, an empty text stands in, so the check fails with a message instead
        // of reading an optional that holds no value.
        const QString told = QString::fromStdString(cursor.passedOver() ? cursor.passedOver()->text() : std::string());
        QVERIFY2(told.contains("tabela Pergs de \"" + db.file()) && told.contains("uma frase está vazia (Null)"),
                 qPrintable(told));
    }

    void aTableOfNullPhrasesAloneHasNoFirstPhrase()
    {
        TempDatabase db("DELETE FROM Pergs; INSERT INTO Pergs VALUES (NULL), (NULL);");
        Database database(db.file().toStdString());
        // The plain cursor accepts a Null record as its first. The phrase cursor below has nothing
        // to stand on in the same table, so it must throw and say why.
        QCOMPARE(perg(database.CreateDynaset("Pergs")), std::string("<null>"));
        try {
            database.CreateDynaset("Pergs", "Perg").MoveFirst();
            QFAIL("a first phrase was found");
        } catch (const StoreError& error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains("só tem frases vazias (Null)") && message.contains(db.file()), error.what());
        }
    }

    // A move that fails past a Null phrase leaves the cursor on the record it stood on, its fields
    // as they were read.
    void aFailedMoveKeepsTheRecordItStartedFrom()
    {
        TempDatabase db(ThreeQuestions);
        Database database(db.file().toStdString());
        Dynaset cursor = database.CreateDynaset("Pergs", "Perg");
        // The table is replaced while the cursor stands on "um". Its move to the first record then
        // goes past the Null and fails at the long phrase.
        db.exec("DELETE FROM Pergs; INSERT INTO Pergs VALUES (NULL), (printf('%.*c', 100000, 'x')), ('três');");
        QVERIFY_THROWS_EXCEPTION(TooLongError, cursor.MoveFirst());
        // "um" is no longer in the table, so it can come only from the fields the cursor kept from
        // its earlier read. A move that cleared them before it had succeeded would fail here.
        QCOMPARE(perg(cursor), std::string("um"));
    }

    // The program's statements never run away, but the file decides how much some of them have to
    // do; whatever runs far past the work of a few records is stopped, and writes nothing.
    void aRunawayStatementStopsAndWritesNothing_data()
    {
        QTest::addColumn<QString>("statement");
        // The recursion has no WHERE or LIMIT to end it, so each statement built on it would run
        // until something stops it.
        const QString endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ";
        QTest::newRow("a read") << endless + "SELECT count(*) FROM c";
        QTest::newRow("a write") << "INSERT INTO Pergs(Perg) " + endless + "SELECT 'cheio' FROM c";
    }

    void aRunawayStatementStopsAndWritesNothing()
    {
        QFETCH(QString, statement);
        TempDatabase db(ThreeQuestions);
        const QByteArray before = db.bytes();
        Connection connection(db.file().toStdString());
        QElapsedTimer running;
        running.start();
        try {
            // The exception leaves this block before the commit, so the transaction is undone on
            // the way to the handler and the inserted rows must vanish with it.
            Transaction transaction(connection);
            connection.prepare(statement.toStdString()).step();
            transaction.commit();
            QFAIL("the statement ran to its end");
        } catch (const StoreError& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains("longe demais"), error.what());
        }
        // Two seconds is ample for a statement stopped by a bound on its work, but would not be
        // for one that ran until the disk or the memory gave out.
        QVERIFY2(running.elapsed() < 2000, qPrintable(QString::number(running.elapsed())));
        QCOMPARE(db.bytes(), before);
    }

    void theBackgroundCheckTellsDamageOnly_data()
    {
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("a sound file") << 500 << false;
        QTest::newRow("a file with a damaged page") << 500 << true;
        // The check's work grows with the file; no budget of one statement may cut it short.
        QTest::newRow("a sound file of 300,000 questions") << 300000 << false;
    }

    void theBackgroundCheckTellsDamageOnly()
    {
        QFETCH(int, questions);
        QFETCH(bool, damaged);
        // A recursive query counts up to the wanted number and inserts a question for each step.
        // arg() replaces only %1; the %d stays for SQLite's own printf.
        TempDatabase db(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "INSERT INTO Pergs(Perg) SELECT printf('Pergunta %d?', i) FROM n;")
                            .arg(questions));
        if (damaged) {
            QFile file(db.file());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Overwrites the last 4096 bytes, one page at SQLite's usual page size. The header at
            // the start stays whole, so the file still opens as a database and the damage has to
            // be found by the check.
            QVERIFY(file.seek(file.size() - 4096));
            file.write(QByteArray(4096, '\xff'));
        }
        const QByteArray before = db.bytes();
        // Carries the finding from the check's callback to this test. A promise can be set only
        // once, so a second call of the callback would throw. It is declared before the check,
        // which is therefore destroyed first and never outlives what its callback refers to.
        std::promise<std::optional<StoreError>> told;
        std::future<std::optional<StoreError>> finding = told.get_future();
        BackgroundCheck check(db.file().toStdString(), [&](const auto& damage) { told.set_value(damage); });
        // The wait has a bound, so a check that never reports fails the test instead of hanging
        // it. The 300,000 questions must be checked within the same ten seconds.
        QVERIFY(finding.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
        const std::optional<StoreError> damage = finding.get();
        QCOMPARE(damage.has_value(), damaged);
        if (damage) {
            const QString message = QString::fromStdString(damage->text());
            QVERIFY2(message.contains("está danificado") && message.contains(db.file()), qPrintable(message));
            // The engine's findings, in English, come apart from the message.
            QVERIFY2(!message.contains("***") && !damage->details().empty(), damage->details().c_str());
            QCOMPARE(QString::fromStdString(utf8(damage->file())), db.file());
        }
        // A write checks the same way first: a sound file takes it, a damaged one refuses it.
        Connection writer(db.file().toStdString());
        try {
            Transaction transaction(writer);
            writer.exec("UPDATE Config SET lbl1caption = 'gravada'");
            transaction.commit();
            // Reached only when the write went through, which is right for a sound file alone. For
            // a damaged one the exception must come first, and the bytes must match those taken
            // before the check.
            QVERIFY(!damaged);
        } catch (const StoreError& error) {
            QVERIFY2(damaged && QString::fromUtf8(error.what()).contains("Nada foi gravado"), error.what());
            QCOMPARE(db.bytes(), before);
        }
    }

    // Asked to, the check tells the Null phrases of a sound file by table: how many, and where the
    // first lies counted from 1 in the table's order, whatever the rowids. None, nothing is told.
    void theBackgroundCheckTellsNullPhrases_data()
    {
        // A single Null phrase is told by its number; several are told by their count and the
        // number of the first.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("told");
        QTest::newRow("none") << ""
                              << "";
        QTest::newRow("a question") << "UPDATE Pergs SET Perg = NULL WHERE rowid = 2;"
                                    << "tem frases vazias (Null): na tabela Pergs, a frase número 2.";
        QTest::newRow("questions and an answer")
            << "UPDATE Pergs SET Perg = NULL WHERE rowid IN (3, 5); UPDATE Resps SET Resp = NULL WHERE rowid = 1;"
            << "tem frases vazias (Null): na tabela Pergs, 2 frases, a primeira de número 3; na tabela Resps, a "
               "frase número 1.";
        // With rowid 1 deleted, rowids 2, 3 and 4 become the first, second and third phrase, so
        // the Null at rowid 4 is number 3. The phrase at rowid 2 is too long to read but still
        // counts.
        QTest::newRow("counted past a gap in the rowids and a phrase too long")
            << "DELETE FROM Pergs WHERE rowid = 1; UPDATE Pergs SET Perg = printf('%.*c', 100000, 'x') WHERE "
               "rowid = 2; UPDATE Pergs SET Perg = NULL WHERE rowid = 4;"
            << "tem frases vazias (Null): na tabela Pergs, a frase número 3.";
    }

    void theBackgroundCheckTellsNullPhrases()
    {
        QFETCH(QString, sql);
        QFETCH(QString, told);
        TempDatabase db(sql);
        // A plain variable with no lock. The test relies on the Null phrases being told before the
        // finding: the future then orders the write in one callback before the read below, even if
        // the callbacks run on another thread.
        std::optional<std::string> nullPhrases;
        std::promise<std::optional<StoreError>> finished;
        std::future<std::optional<StoreError>> damage = finished.get_future();
        BackgroundCheck check(
            db.file().toStdString(), [&](const auto& found) { finished.set_value(found); },
            [&](const std::string& phrases) { nullPhrases = phrases; });
        QVERIFY(damage.wait_for(std::chrono::seconds(10)) == std::future_status::ready);
        // Null phrases are not damage, so the finding must be empty even when there are some to
        // tell. A future gives its value once, hence the single call of get.
        QVERIFY(!damage.get());
        QCOMPARE(nullPhrases.has_value(), !told.isEmpty());
        if (nullPhrases) {
            const QString message = QString::fromStdString(*nullPhrases);
            QVERIFY2(message.contains(told) && message.contains(db.file()), qPrintable(message));
        }
    }

    // What the engine says is English; what a person reads names the file and the fault in
    // Portuguese.
    void engineFailuresAreToldInPortuguese_data()
    {
        // The failure word selects how the test provokes the fault, both in preparing the file and
        // in the statement run on it. The code is used only to look up the engine's English text
        // for that fault.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("words");
        QTest::newRow("a file that is not SQLite") << "not sqlite" << SQLITE_NOTADB << "não tem o formato do SQLite";
        QTest::newRow("a file another program holds") << "held" << SQLITE_BUSY << "em uso por outro programa";
        QTest::newRow("a write to a file opened to read") << "read only" << SQLITE_READONLY << "só pode ser lido";
        QTest::newRow("a row that breaks a rule of the table")
            << "constraint" << SQLITE_CONSTRAINT << "fere uma regra do banco de dados";
        QTest::newRow("a value too long to write") << "too long" << SQLITE_TOOBIG << "passa do limite de 65536 bytes";
        QTest::newRow("a damaged page") << "damaged" << SQLITE_CORRUPT << "está danificado";
    }

    void engineFailuresAreToldInPortuguese()
    {
        QFETCH(QString, failure);
        QFETCH(int, code);
        QFETCH(QString, words);
        // Adds 300 answers so that the table has enough content for the damage below to matter to
        // a query that reads it whole.
        TempDatabase db("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                        "INSERT INTO Resps(Resp) SELECT printf('Resposta %d', i) FROM n;");
        const std::string file = db.file().toStdString();
        sqlite3* other = nullptr;
        if (failure == "not sqlite") {
            QFile garbage(db.file());
            QVERIFY(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
            garbage.write(QByteArray("Pergs;Resps;Config\n").repeated(300));
        } else if (failure == "held") {
            sqlite3_open(db.file().toUtf8().constData(), &other);
            // An exclusive transaction in rollback journal mode keeps other connections from
            // reading as well as from writing, so the connection opened below cannot get at the
            // file.
            sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        } else if (failure == "damaged") {
            QFile pages(db.file());
            QVERIFY(pages.open(QIODevice::ReadWrite));
            QVERIFY(pages.seek(pages.size() - 4096));
            pages.write(QByteArray(4096, '\xff'));
        }
        QString message;
        QString named;
        try {
            // For the file that is not SQLite and the one that is held, no statement follows, so
            // the opening itself must throw. In the other cases the fault is provoked after it.
            Connection connection(file, failure == "read only" ? Connection::Access::ReadOnly
                                                               : Connection::Access::ReadWrite);
            if (failure == "read only") {
                connection.exec("UPDATE Config SET lbl1caption = 'x'");
            } else if (failure == "constraint") {
                // Copies a row together with its rowid. The rowid is unique in the table, so the
                // insert breaks a constraint whatever the rest of the row holds.
                connection.exec("INSERT INTO Resps(rowid, Resp) SELECT rowid, Resp FROM Resps LIMIT 1");
            } else if (failure == "too long") {
                Statement update = connection.prepare("UPDATE Config SET lbl1caption = ?1");
                // Four times the limit is 262144 bytes. The statement is never stepped, so the
                // refusal must already come from bind.
                update.bind(1, Value(std::string(4 * MaxPhraseBytes, 'x')));
            } else if (failure == "damaged") {
                // group_concat has to read each answer, so a single step goes through the whole
                // table and meets the overwritten page.
                Statement all = connection.prepare("SELECT group_concat(Resp) FROM Resps");
                all.step();
            }
            QFAIL("nothing failed");
        } catch (const StoreError& error) {
            message = QString::fromStdString(error.text());
            named = QString::fromStdString(utf8(error.file()));
        }
        // The other connection is closed before the checks, because a failing check returns from
        // the function at once and would leave it open with its lock on the file.
        if (other)
            sqlite3_close(other);
        QVERIFY2(message.contains(db.file()), qPrintable(message));
        QVERIFY2(message.contains(words), qPrintable(message));
        QCOMPARE(named, db.file());
        // The engine's own words come only in the details, which a dialog shows apart.
        QVERIFY2(!message.contains(QString::fromUtf8(sqlite3_errstr(code))), qPrintable(message));
    }

    void lockedFileFailsTheUpdateAndLeavesTheRow()
    {
        TempDatabase db;
        sqlite3* other = nullptr;
        sqlite3_open(db.file().toUtf8().constData(), &other);
        // Another program in the middle of a write: readers go on, a second writer must wait.
        sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE Pergs SET Perg = Perg;", nullptr, nullptr, nullptr);
        // The writer's lock still lets others read, so opening the file and creating the cursor
        // succeed. Only Update needs the lock the other program holds, and it must throw.
        Database database(db.file().toStdString());
        Dynaset config = database.CreateDynaset("Config");
        config.Edit();
        config.setField("lbl1caption", Value("x"));
        QVERIFY_THROWS_EXCEPTION(StoreError, config.Update());
        // The other program's write is undone and its lock released before the row is read, so the
        // caption seen is what the failed update left: the text the database started with.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(db.row("SELECT lbl1caption FROM Config").value(0), QString("Faça aqui a sua Pergunta..."));
    }
};

// The store has no windows, so the tests run under a core application and need no display.
QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
