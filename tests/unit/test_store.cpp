#include "store/Database.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

using namespace kivo;
using namespace kivo::store;
using kivo::test::TempDatabase;

namespace {

const char* ThreeQuestions = "DELETE FROM Pergs; INSERT INTO Pergs(Perg) VALUES ('um'), ('dois'), ('três');";

std::string perg(const Dynaset& cursor)
{
    return cursor.field("Perg").toText().value_or("<null>");
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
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

    void nullStaysDistinctFromEmptyText()
    {
        TempDatabase db("DELETE FROM Pergs; INSERT INTO Pergs VALUES (NULL), ('');");
        Database database(db.file().toStdString());
        Dynaset cursor = database.CreateDynaset("Pergs");
        QVERIFY(cursor.field("Perg").isNull());
        cursor.MoveNext();
        QCOMPARE(cursor.field("Perg"), Value(""));
    }

    void fieldNamesAreCheckedAgainstTheTable()
    {
        TempDatabase db;
        Database database(db.file().toStdString());
        Dynaset cursor = database.CreateDynaset("Config");
        QCOMPARE(cursor.field("TXTITALIC"), Value(0));
        QVERIFY_THROWS_EXCEPTION(StoreError, cursor.field("Perg\" FROM Pergs --"));
    }

    void openingNeverCreatesAFile()
    {
        QTemporaryDir dir;
        const std::string missing = dir.filePath("Kivo.mdb").toStdString();
        QVERIFY_THROWS_EXCEPTION(StoreError, Database{missing});
        QVERIFY(QDir(dir.path()).isEmpty());
    }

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
        const QByteArray before = db.bytes();
        try {
            Database database(db.file().toStdString());
            database.CreateDynaset(table.toStdString()).MoveFirst();
            QFAIL("no error");
        } catch (const StoreError& error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(expected), qPrintable(message));
            QVERIFY2(message.contains(db.file()), qPrintable(message));
        }
        QCOMPARE(db.bytes(), before);
    }

    void bothSpellingsOfTheNameReachOneFile()
    {
        TempDatabase db;
        const auto dir = std::filesystem::path(db.dir().toStdString());
        QCOMPARE(findInDirectory(dir, "kivo.mdb"), dir / "Kivo.mdb");
        QCOMPARE(findInDirectory(dir, "Kivo.mdb"), dir / "Kivo.mdb");
    }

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
        writer.Edit();
        writer.setField("lbl1caption", Value("  Nova frase  "));
        writer.setField("lbl1cor", Value(-2147483640));
        writer.Update();

        QCOMPARE(perg(pergs), std::string("dois"));
        Dynaset reread = first.CreateDynaset("Config");
        QCOMPARE(reread.field("lbl1caption"), Value("  Nova frase  "));
        QCOMPARE(reread.field("lbl1cor"), Value(-2147483640));
    }

    void updateTouchesOnlyTheCurrentRow()
    {
        TempDatabase db("INSERT INTO Config (lbl1caption) VALUES ('segunda');");
        Database database(db.file().toStdString());
        Dynaset config = database.CreateDynaset("Config");
        config.MoveFirst();
        config.Edit();
        config.setField("lbl1caption", Value("primeira"));
        config.Update();
        QCOMPARE(db.row("SELECT lbl1caption FROM Config ORDER BY rowid").value(0), QString("primeira"));
        QCOMPARE(db.row("SELECT lbl1caption FROM Config ORDER BY rowid DESC").value(0), QString("segunda"));
    }

    void lockedFileFailsTheUpdateAndLeavesTheRow()
    {
        TempDatabase db;
        sqlite3* other = nullptr;
        sqlite3_open(db.file().toUtf8().constData(), &other);
        // Another program in the middle of a write: readers go on, a second writer must wait.
        sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE Pergs SET Perg = Perg;", nullptr, nullptr, nullptr);
        Database database(db.file().toStdString());
        Dynaset config = database.CreateDynaset("Config");
        config.Edit();
        config.setField("lbl1caption", Value("x"));
        QVERIFY_THROWS_EXCEPTION(StoreError, config.Update());
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(db.row("SELECT lbl1caption FROM Config").value(0), QString("Faça aqui a sua Pergunta..."));
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
