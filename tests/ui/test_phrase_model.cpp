// The phrase editor's lists over a temporary phrase file: each edit, its undo and redo, import and
// export, and after every save the rows and their order as the oracle reads them, through SQL.
#include "editor/PhraseDocument.h"
#include "store/Database.h"
#include "support/EditorSupport.h"
#include "support/StoreSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

#ifdef Q_OS_LINUX
#include <sys/fsuid.h>
#endif

using namespace kivo;
using editor::PhraseDocument;
using editor::PhraseModel;
using store::PhraseTable;
using test::answersOf;
using test::questionsOf;

namespace {

const QStringList Five = {"um", "dois", "três", "quatro", "cinco"};

// Root writes through any file mode on Linux, so the test acts as another user there, who can only
// read the file. Windows' read-only attribute holds for everybody.
void actAsAnotherUser(bool on)
{
#ifdef Q_OS_LINUX
    setfsuid(on ? 65534 : 0);
#else
    Q_UNUSED(on);
#endif
}

// SQL that leaves the questions `texts` at the rowids `rowids` (1, 2, 3... when none are given).
QString questions(const QStringList& texts, QList<qint64> rowids = {})
{
    QString sql = QStringLiteral("DELETE FROM Pergs;");
    for (int i = 0; i < texts.size(); ++i) {
        QString text = texts[i];
        sql += QStringLiteral("INSERT INTO Pergs(rowid, Perg) VALUES (%1, '%2');")
                   .arg(rowids.isEmpty() ? i + 1 : rowids[i])
                   .arg(text.replace(QLatin1Char('\''), QLatin1String("''")));
    }
    return sql;
}

QList<int> rowsOf(const QString& list)
{
    QList<int> rows;
    for (const QString& row : list.split(QLatin1Char(',')))
        rows.append(row.toInt());
    return rows;
}

QStringList everyPhrase(const PhraseModel& model)
{
    QStringList phrases;
    model.forEachPhrase([&](const QString& phrase) { phrases.append(phrase); });
    return phrases;
}

QString writeText(const QTemporaryDir& dir, const QByteArray& bytes)
{
    static int files = 0;
    const QString path = dir.filePath(QStringLiteral("import-%1.txt").arg(++files));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// What a save leaves in the file is what the lists hold, in their order; the look is untouched.
void checkSaved(PhraseDocument& document, const QString& file, const QStringList& look)
{
    QCOMPARE(questionsOf(file), everyPhrase(document.model(PhraseTable::Pergs)));
    QCOMPARE(answersOf(file), everyPhrase(document.model(PhraseTable::Resps)));
    QCOMPARE(test::columnOf(file, QStringLiteral("SELECT quote(lbl1caption) || quote(txtCor) FROM Config")), look);
    QVERIFY(document.undoStack().isClean());
}

} // namespace

class TestPhraseModel : public QObject {
    Q_OBJECT

private slots:
    void operations_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");

        const QString five = questions(Five);
        QTest::newRow("an edit keeps its place")
            << 256 << five << QStringList{"edit 1 Dois, com acento: ação"}
            << QStringList{"um", "Dois, com acento: ação", "três", "quatro", "cinco"};
        QTest::newRow("a character beyond 16 bits") << 256 << five << QStringList{"edit 0 Sorria 😀 agora"}
                                                    << QStringList{"Sorria 😀 agora", "dois", "três", "quatro", "cinco"};
        QTest::newRow("insert after a row") << 256 << five << QStringList{"insert 1 novo"}
                                            << QStringList{"um", "dois", "novo", "três", "quatro", "cinco"};
        QTest::newRow("insert at the top") << 256 << five << QStringList{"insert -1 novo"}
                                           << QStringList{"novo", "um", "dois", "três", "quatro", "cinco"};
        QTest::newRow("insert at the top before rows not read")
            << 2 << five << QStringList{"insert -1 novo"}
            << QStringList{"novo", "um", "dois", "três", "quatro", "cinco"};
        QTest::newRow("insert into a gap between rowids")
            << 1 << questions({"a", "b", "c"}, {10, 20, 30}) << QStringList{"insert 0 x"}
            << QStringList{"a", "x", "b", "c"};
        QTest::newRow("insert after the last row")
            << 256 << five << QStringList{"insert 4 fim", "insert 5 fim 2"}
            << QStringList{"um", "dois", "três", "quatro", "cinco", "fim", "fim 2"};
        QTest::newRow("remove rows apart")
            << 256 << five << QStringList{"remove 0,2,4"} << QStringList{"dois", "quatro"};
        QTest::newRow("remove every row read, the rest stays")
            << 2 << five << QStringList{"remove 0,1"} << QStringList{"três", "quatro", "cinco"};
        QTest::newRow("move a run up") << 256 << five << QStringList{"up 2,3"}
                                       << QStringList{"um", "três", "quatro", "dois", "cinco"};
        QTest::newRow("move runs apart down")
            << 256 << five << QStringList{"down 0,2"} << QStringList{"dois", "um", "quatro", "três", "cinco"};
        QTest::newRow("move down past the last row read")
            << 2 << five << QStringList{"down 1"} << QStringList{"um", "três", "dois", "quatro", "cinco"};
        QTest::newRow("the top row does not go up") << 256 << five << QStringList{"up 0,1"} << Five;
        QTest::newRow("the last row does not go down") << 256 << five << QStringList{"down 3,4"} << Five;
        QTest::newRow("undo and redo each kind")
            << 256 << five
            << QStringList{"insert 0 novo", "edit 0 Um!", "remove 3", "up 2", "undo", "undo", "undo", "redo"}
            << QStringList{"Um!", "novo", "dois", "três", "quatro", "cinco"};
        QTest::newRow("a move undone after a save is saved again")
            << 256 << five << QStringList{"up 1", "save", "undo", "save", "redo"}
            << QStringList{"dois", "um", "três", "quatro", "cinco"};
        QTest::newRow("an edit undone after a save is saved again")
            << 256 << five << QStringList{"edit 2 TRÊS", "save", "undo"} << Five;
        QTest::newRow("import accents and tabs, blank lines skipped")
            << 256 << five << QStringList{"import 0 Você já foi à Bahia?|\tcom\ttabs\t||   |Último"}
            << QStringList{"um", "Você já foi à Bahia?", "\tcom\ttabs\t", "Último", "dois", "três", "quatro", "cinco"};
        QTest::newRow("import lines ended by CR LF at the top")
            << 256 << five << QStringList{"importcrlf -1 primeira|segunda|"}
            << QStringList{"primeira", "segunda", "um", "dois", "três", "quatro", "cinco"};
        QTest::newRow("import before rows not read") << 2 << five << QStringList{"import 1 x|y"}
                                                     << QStringList{"um", "dois", "x", "y", "três", "quatro", "cinco"};
        QTest::newRow("an import is undone at once") << 256 << five << QStringList{"import 0 x|y|z", "undo"} << Five;
        QTest::newRow("moves, inserts and removals before rows not read, saved between")
            << 2 << five << QStringList{"down 1", "save", "insert -1 zero", "save", "remove 2"}
            << QStringList{"zero", "um", "dois", "quatro", "cinco"};
    }

    void operations()
    {
        QFETCH(int, pageSize);
        QFETCH(QString, setup);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);

        test::TempDatabase database(setup);
        const QString file = database.file();
        const QStringList look =
            test::columnOf(file, QStringLiteral("SELECT quote(lbl1caption) || quote(txtCor) FROM Config"));
        const QStringList answers = answersOf(file);
        QTemporaryDir texts;
        PhraseDocument document(file, pageSize);
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        QCOMPARE(pergs.rowCount(), std::min<int>(pageSize, static_cast<int>(questionsOf(file).size())));

        for (const QString& step : steps) {
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const QString where = step.section(QLatin1Char(' '), 1, 1);
            const QString text = step.section(QLatin1Char(' '), 2);
            if (verb == QLatin1String("edit"))
                QVERIFY(pergs.setData(pergs.index(where.toInt(), PhraseModel::PhraseColumn), text));
            else if (verb == QLatin1String("insert"))
                document.insertAfter(pergs, where.toInt(), {text});
            else if (verb == QLatin1String("remove"))
                document.remove(pergs, rowsOf(where));
            else if (verb == QLatin1String("up") || verb == QLatin1String("down"))
                document.move(pergs, rowsOf(where), verb == QLatin1String("up") ? -1 : 1);
            else if (verb == QLatin1String("undo"))
                document.undoStack().undo();
            else if (verb == QLatin1String("redo"))
                document.undoStack().redo();
            else if (verb.startsWith(QLatin1String("import"))) {
                const QString end = verb == QLatin1String("importcrlf") ? QStringLiteral("\r\n") : QStringLiteral("\n");
                const QString path = writeText(texts, text.split(QLatin1Char('|')).join(end).toUtf8());
                QCOMPARE(document.importAfter(pergs, where.toInt(), path), std::nullopt);
            } else if (verb == QLatin1String("save")) {
                QCOMPARE(document.save(), std::nullopt);
                checkSaved(document, file, look);
            } else
                QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
        }
        QCOMPARE(everyPhrase(pergs), expected);
        QCOMPARE(document.save(), std::nullopt);
        checkSaved(document, file, look);
        QCOMPARE(questionsOf(file), expected);
        QCOMPARE(answersOf(file), answers);

        // The list exported and imported again at the top of the answers comes back the same.
        const QString exported = texts.filePath(QStringLiteral("perguntas.txt"));
        QCOMPARE(document.exportTo(pergs, exported), std::nullopt);
        QFile in(exported);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(in.readAll()), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        QCOMPARE(document.importAfter(document.model(PhraseTable::Resps), -1, exported), std::nullopt);
        QCOMPARE(document.save(), std::nullopt);
        QCOMPARE(answersOf(file), expected + answers);
    }

    void lengths_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<int>("length");
        QTest::newRow("plain letters") << "Quem sou eu?" << 12;
        QTest::newRow("accents are one letter each") << "Você já é você?" << 15;
        QTest::newRow("a character beyond 16 bits is one") << "Sorria 😀!" << 9;
        QTest::newRow("nothing") << "" << 0;
    }

    void lengths()
    {
        QFETCH(QString, phrase);
        QFETCH(int, length);
        test::TempDatabase database(questions({phrase}));
        PhraseDocument document(database.file());
        const PhraseModel& pergs = document.model(PhraseTable::Pergs);
        QCOMPARE(pergs.data(pergs.index(0, PhraseModel::LengthColumn)).toInt(), length);
        QCOMPARE(pergs.headerData(0, Qt::Vertical).toInt(), 1);
        // The answers have no length column: only a question's length limits the hidden answer.
        QCOMPARE(document.model(PhraseTable::Resps).columnCount(), 1);
    }

    // A large list opens with one page read, and a move and a save touch only the rows they change;
    // the file's check before the save is not cut short by its size.
    void largeListsReadAPageAtATime()
    {
        test::TempDatabase database(QStringLiteral(
            "DELETE FROM Pergs; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
            "INSERT INTO Pergs(rowid, Perg) SELECT i, 'Pergunta ' || i || ' ' || hex(zeroblob(40)) FROM n;"));
        PhraseDocument document(database.file(), 100);
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        QCOMPARE(pergs.rowCount(), 100);
        QVERIFY(pergs.canFetchMore({}));
        QCOMPARE(pergs.totalCount(), 400000);
        QVERIFY(document.move(pergs, {0}, 1));
        QCOMPARE(document.save(), std::nullopt);
        const QStringList changed = test::columnOf(
            database.file(), QStringLiteral("SELECT rowid FROM Pergs WHERE substr(Perg, 1, instr(Perg, ' 0') - 1) <> "
                                            "'Pergunta ' || rowid ORDER BY rowid"));
        QCOMPARE(changed, (QStringList{"1", "2"}));
        QCOMPARE(pergs.rowCount(), 100);
    }

    // The oracle keeps its cursor open while the editor saves: it never fails, and as its cursor
    // moves on it reads the list as saved, the wrap included.
    void oracleReadsOnAcrossASave()
    {
        test::TempDatabase database(questions(Five));
        store::Database oracle(database.file().toStdString());
        store::Dynaset rsPergs = oracle.CreateDynaset("Pergs");
        rsPergs.MoveFirst();
        store::advanceWithWrap(rsPergs);
        QCOMPARE(rsPergs.field("Perg").toText(), std::optional<std::string>("dois"));

        PhraseDocument document(database.file(), 2);
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        document.remove(pergs, {1});
        document.insertAfter(pergs, -1, {"zero"});
        QCOMPARE(document.save(), std::nullopt);

        QStringList spelled;
        for (int i = 0; i < 6; ++i) {
            store::advanceWithWrap(rsPergs);
            spelled.append(QString::fromStdString(rsPergs.field("Perg").toText().value_or("<null>")));
        }
        QCOMPARE(spelled, (QStringList{"três", "quatro", "cinco", "zero", "um", "três"}));
    }

    // Rows damaged past what opening reads stop the reading where they lie; the rows read stay,
    // and nothing is written to the damaged file.
    void damagedRowsAreNeitherReadNorWritten()
    {
        test::TempDatabase database(test::ManyQuestions);
        test::damageLastPage(database.file());
        const QByteArray damaged = database.bytes();
        PhraseDocument document(database.file(), 10);
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        QSignalSpy refused(&pergs, &PhraseModel::refused);
        while (pergs.canFetchMore({}))
            pergs.fetchMore({});
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused[0][0].toString(), pergs.damage());
        QVERIFY2(pergs.rowCount() >= 10 && pergs.rowCount() < 3000, qPrintable(QString::number(pergs.rowCount())));
        QCOMPARE(pergs.phrase(9), QStringLiteral("Pergunta 10 ") + QString(100, QLatin1Char('0')));

        QVERIFY(document.move(pergs, {0}, 1));
        const auto saving = document.save();
        QVERIFY(saving && saving->startsWith(QStringLiteral("Nada foi salvo: ")));
        QTemporaryDir dir;
        QVERIFY(document.exportTo(pergs, dir.filePath(QStringLiteral("perguntas.txt"))));
        QCOMPARE(database.bytes(), damaged);
        QVERIFY(!document.undoStack().isClean());
    }

    // Files crafted to make the editor run what they hold, or work without end: refused as the
    // oracle refuses them, or saved with nothing of theirs run, or refused at the save; promptly,
    // and a refused file stays as it was.
    void untrustedFiles_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("refusedOpening");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("refusedSave");

        const QString endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ";
        const QString expensive = "length(hex(zeroblob(100000000)))";
        QTest::newRow("Pergs a view that never ends")
            << "DROP TABLE Pergs; CREATE VIEW Pergs AS " + endless + "SELECT 'Oi?' AS Perg FROM c;" << false
            << "é uma visão"
            << ""
            << "";
        QTest::newRow("Resps a view") << "DROP TABLE Resps; CREATE VIEW Resps AS SELECT 'Sim' AS Resp;" << false
                                      << "é uma visão"
                                      << ""
                                      << "";
        QTest::newRow("Config a view over the real row")
            << "ALTER TABLE Config RENAME TO Saved; CREATE VIEW Config AS SELECT * FROM Saved;" << false
            << "é uma visão"
            << ""
            << "";
        QTest::newRow("Pergs a virtual table of a module nobody has")
            << "DROP TABLE Pergs; PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES "
               "('table', 'Pergs', 'Pergs', 0, 'CREATE VIRTUAL TABLE Pergs USING nenhum(Perg)');"
            << false << "é uma tabela virtual"
            << ""
            << "";
        QTest::newRow("Resps a full-text virtual table")
            << "DROP TABLE Resps; CREATE VIRTUAL TABLE Resps USING fts5(Resp); INSERT INTO Resps VALUES ('Sim');"
            << false << "é uma tabela virtual"
            << ""
            << "";
        QTest::newRow("an oversized first question")
            << "UPDATE Pergs SET Perg = printf('%.*c', 1000000, 'x') WHERE rowid = 1;" << false << "passa do limite"
            << ""
            << "";
        QTest::newRow("a trigger that deletes the answers when a question changes")
            << "CREATE TRIGGER apaga AFTER UPDATE ON Pergs BEGIN DELETE FROM Resps; END;" << false << ""
            << "edit"
            << "";
        QTest::newRow("a trigger that inserts questions without end")
            << "CREATE TRIGGER enche BEFORE INSERT ON Pergs BEGIN INSERT INTO Pergs(Perg) " + endless +
                   "SELECT 'cheio' FROM c; END;"
            << false << ""
            << "insert"
            << "";
        QTest::newRow("a default with an expensive expression")
            << "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, ')', ', pesado DEFAULT (" +
                   expensive + "))') WHERE name = 'Pergs';"
            << false << ""
            << "insert"
            << "passa do limite";
        QTest::newRow("a stored generated column with an expensive expression")
            << "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, ')', ', pesado INT AS (" +
                   expensive + ") STORED)') WHERE name = 'Pergs';"
            << false << ""
            << "edit"
            << "passa do limite";
        QTest::newRow("an oversized question that the first page reaches")
            << "UPDATE Pergs SET Perg = printf('%.*c', 1000000, 'x') WHERE rowid = 3;" << false << ""
            << "edit"
            << "passa do limite";
        QTest::newRow("a file whose last page is damaged past the header") << test::ManyQuestions << true << ""
                                                                           << "edit"
                                                                           << "danificado";
    }

    void untrustedFiles()
    {
        QFETCH(QString, setup);
        QFETCH(bool, damaged);
        QFETCH(QString, refusedOpening);
        QFETCH(QString, edit);
        QFETCH(QString, refusedSave);
        test::TempDatabase database(setup);
        const QString file = database.file();
        if (damaged)
            test::damageLastPage(file);
        const QByteArray before = database.bytes();
        QElapsedTimer took;
        took.start();
        std::unique_ptr<PhraseDocument> document;
        try {
            document = std::make_unique<PhraseDocument>(file);
        } catch (const store::StoreError& error) {
            const QString message = QString::fromStdString(error.what());
            QVERIFY2(!refusedOpening.isEmpty(), qPrintable(message));
            QVERIFY2(message.contains(refusedOpening) && message.contains(QDir::toNativeSeparators(file)),
                     qPrintable(message));
        }
        QCOMPARE(document == nullptr, !refusedOpening.isEmpty());
        if (document) {
            const QStringList questions = questionsOf(file);
            const QStringList answers = answersOf(file);
            PhraseModel& pergs = document->model(PhraseTable::Pergs);
            if (edit == QLatin1String("edit"))
                QVERIFY(pergs.setData(pergs.index(0, 0), QStringLiteral("Nova?")));
            else
                document->insertAfter(pergs, -1, {QStringLiteral("Nova?")});
            const auto answer = document->save();
            if (refusedSave.isEmpty()) {
                QCOMPARE(answer, std::nullopt);
                QCOMPARE(questionsOf(file).first(), QStringLiteral("Nova?"));
                QCOMPARE(questionsOf(file).size(), questions.size() + (edit == QLatin1String("insert") ? 1 : 0));
                QCOMPARE(answersOf(file), answers);
            } else {
                QVERIFY(answer);
                QVERIFY2(answer->contains(refusedSave) && answer->contains(QDir::toNativeSeparators(file)),
                         qPrintable(*answer));
                QVERIFY(!document->undoStack().isClean());
            }
        }
        if (!refusedOpening.isEmpty() || !refusedSave.isEmpty())
            QCOMPARE(database.bytes(), before);
        QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("refusal");

        QTest::newRow("no question left")
            << QString() << "remove questions"
            << "a lista de perguntas está vazia, e o Kivo não abre um arquivo sem perguntas.";
        QTest::newRow("no answer left")
            << QString() << "remove answers"
            << "a lista de respostas está vazia, e o Kivo não abre um arquivo sem respostas.";
        QTest::newRow("the file held by another program") << QString() << "lock"
                                                          << "está em uso por outro programa";
        QTest::newRow("a read-only file") << QString() << "read-only"
                                          << "o arquivo só pode ser lido.";
    }

    // A save that cannot be made says why, leaves the file as it was and keeps the edits.
    void refusals()
    {
        QFETCH(QString, edit);
        QFETCH(QString, refusal);
        test::TempDatabase database;
        const QString file = database.file();
        const QByteArray before = database.bytes();
        const bool readOnly = edit == QLatin1String("read-only");
        if (readOnly) {
            QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            QFile::setPermissions(database.dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther);
            actAsAnotherUser(true);
            if (QFile(file).open(QIODevice::ReadWrite)) {
                actAsAnotherUser(false);
                QSKIP("Nothing here keeps the file read-only: wine holds Windows' read-only attribute as the "
                      "file's mode bits, which root writes through.");
            }
        }
        PhraseDocument document(file);
        if (readOnly)
            actAsAnotherUser(false);
        for (PhraseTable table : {PhraseTable::Pergs, PhraseTable::Resps}) {
            PhraseModel& model = document.model(table);
            const bool all = edit == (table == PhraseTable::Pergs ? "remove questions" : "remove answers");
            QList<int> rows;
            for (int row = 0; row < (all ? model.rowCount() : 1); ++row)
                rows.append(row);
            document.remove(model, rows);
        }
        const int questionsLeft = document.model(PhraseTable::Pergs).rowCount();

        const bool locked = edit == QLatin1String("lock");
        sqlite3* holder = nullptr;
        if (locked) {
            sqlite3_open(file.toUtf8().constData(), &holder);
            QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        const auto answer = document.save();
        if (holder) {
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        }
        QVERIFY(answer);
        QVERIFY2(answer->contains(refusal), qPrintable(*answer));
        QVERIFY(answer->contains(QDir::toNativeSeparators(file)));
        QCOMPARE(database.bytes(), before);
        QVERIFY(!document.undoStack().isClean());
        QCOMPARE(document.model(PhraseTable::Pergs).rowCount(), questionsLeft);
        if (locked) {
            // Once the other program lets go, the same edits are saved.
            QCOMPARE(document.save(), std::nullopt);
            QCOMPARE(questionsOf(file).size(), questionsLeft);
        }
    }

    void longPhrases()
    {
        test::TempDatabase database;
        PhraseDocument document(database.file());
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        QSignalSpy refused(&pergs, &PhraseModel::refused);
        const QString longest(static_cast<int>(store::MaxPhraseBytes), QLatin1Char('a'));
        QVERIFY(pergs.setData(pergs.index(0, 0), longest));
        // Two bytes each in UTF-8: half as many letters reach the limit.
        QVERIFY(
            !pergs.setData(pergs.index(1, 0), QString(static_cast<int>(store::MaxPhraseBytes) / 2 + 1, QChar(0xe9))));
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused[0][0].toString().contains(QStringLiteral("longa demais")));
        QCOMPARE(pergs.phrase(0), longest);

        QTemporaryDir dir;
        const QString path = writeText(dir, "curta\n" + QByteArray(static_cast<int>(store::MaxPhraseBytes) + 1, 'b'));
        const int rows = pergs.rowCount();
        const auto answer = document.importAfter(pergs, 0, path);
        QVERIFY(answer && answer->startsWith(QStringLiteral("Linha 2 de")));
        QCOMPARE(pergs.rowCount(), rows);
        QCOMPARE(document.save(), std::nullopt);
        QCOMPARE(questionsOf(database.file()).first(), longest);
    }

    void importRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("not UTF-8") << QByteArray("Voc\xea j\xe1\n") << "não é um texto em UTF-8";
        QTest::newRow("only blank lines") << QByteArray("\n   \n\t\n") << "não tem nenhuma frase";
    }

    void importRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        test::TempDatabase database;
        PhraseDocument document(database.file());
        QTemporaryDir dir;
        const auto answer = document.importAfter(document.model(PhraseTable::Pergs), 0, writeText(dir, bytes));
        QVERIFY(answer && answer->contains(refusal));
        QCOMPARE(document.undoStack().count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPhraseModel)
#include "test_phrase_model.moc"
