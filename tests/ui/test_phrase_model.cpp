// The phrase editor's lists over a temporary phrase file: each edit, its undo and redo, import and
// export, and after every save the rows and their order as the oracle reads them, through SQL.
#include "editor/PhraseDocument.h"
#include "store/Appearance.h"
#include "store/Database.h"
#include "store/Files.h"
#include "support/EditorSupport.h"
#include "support/StoreSupport.h"
#include "support/StrangerFiles.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <limits>
#include <memory>
#include <random>

using namespace kivo;
using editor::PhraseDocument;
using editor::PhraseModel;
using store::PhraseTable;
using test::answersOf;
using test::questionsOf;

namespace {

// Starting list for many rows, stored at rowids 1 to 5 by questions(). The accent in "três" takes
// two bytes in UTF-8, so the list is not plain ASCII.
const QStringList Five = {"um", "dois", "três", "quatro", "cinco"};

// SQL that leaves the questions `texts` at the rowids `rowids` (1, 2, 3... when none are given).
QString questions(const QStringList& texts, QList<qint64> rowids = {})
{
    // Clears what the file was made with, so that the rowids given are free and the list holds
    // exactly these texts. Rows are read in rowid order, hence the rowids are written out: {10,
    // 20, 30} leaves nine free ones between neighbours.
    QString sql = QStringLiteral("DELETE FROM Pergs;");
    for (int i = 0; i < texts.size(); ++i) {
        // A copy, because replace() below works in place, doubling each single quote as an SQL
        // literal needs.
        QString text = texts[i];
        // The rowid is filled in before the text, so a "%1" within a phrase would not be taken for
        // the place of the rowid.
        sql += QStringLiteral("INSERT INTO Pergs(rowid, Perg) VALUES (%1, '%2');")
                   .arg(rowids.isEmpty() ? i + 1 : rowids[i])
                   .arg(text.replace(QLatin1Char('\''), QLatin1String("''")));
    }
    return sql;
}

// "2,3" becomes rows 2 and 3. An item that is no number reads as 0, since toInt() answers so, and
// would quietly address the first row; steps must be spelled with care.
QList<int> rowsOf(const QString& list)
{
    QList<int> rows;
    for (const QString& row : list.split(QLatin1Char(',')))
        rows.append(row.toInt());
    return rows;
}

QModelIndexList indexesOf(const PhraseModel& model, const QString& list)
{
    QModelIndexList indexes;
    for (int row : rowsOf(list))
        indexes.append(model.index(row, PhraseModel::PhraseColumn));
    return indexes;
}

// Walks the whole list through the model, rows beyond the pages read so far included, without
// calling readToEnd() first. The tests can therefore compare a full list while the model still
// shows two rows.
QStringList everyPhrase(const PhraseModel& model)
{
    QStringList phrases;
    model.forEachPhrase([&](const QString& phrase) { phrases.append(phrase); });
    return phrases;
}

// Every row of the list as shown, the rows not read yet read too, one too long to read as such.
QStringList everyRow(PhraseModel& model)
{
    // This changes the model: afterwards rowCount() covers the whole list, so a test that still
    // needs unread rows must not come through here.
    model.readToEnd();
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows.append(model.isTooLong(row) ? QStringLiteral("<longa>") : model.phrase(row));
    return rows;
}

QString writeText(const QTemporaryDir& dir, const QByteArray& bytes)
{
    // Counts over the whole run, so each call writes a new file and no import reads what an
    // earlier step left.
    static int files = 0;
    const QString path = dir.filePath(QStringLiteral("import-%1.txt").arg(++files));
    // Opened without the Text flag, so that line ends and encoding reach the disk byte for byte on
    // Windows too.
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// One edit of a test's steps: "VERB ROWS TEXT", the rows a comma-separated list.
void applyStep(PhraseDocument& document, PhraseModel& pergs, const QString& step, const QTemporaryDir& texts)
{
    // A check that fails in here leaves this function only, not the test that called it. A caller
    // that must stop there has to ask QTest::currentTestFailed() after the step.
    const QString verb = step.section(QLatin1Char(' '), 0, 0);
    const QString where = step.section(QLatin1Char(' '), 1, 1);
    // All that follows the second space, so a phrase keeps its own spaces: "edit 4  \t " gives a
    // space, a tab and a space, and "insert 1 " gives an empty phrase.
    const QString text = step.section(QLatin1Char(' '), 2);
    if (verb == QLatin1String("edit"))
        QVERIFY(pergs.setData(pergs.index(where.toInt(), PhraseModel::PhraseColumn), text));
    else if (verb == QLatin1String("insert"))
        document.insertAfter(pergs, where.toInt(), {text});
    else if (verb == QLatin1String("remove"))
        document.remove(pergs, rowsOf(where));
    else if (verb == QLatin1String("up") || verb == QLatin1String("down"))
        document.move(pergs, rowsOf(where), verb == QLatin1String("up") ? -1 : 1);
    else if (verb == QLatin1String("drag")) {
        // The rows dropped before the row given as text, as the view drops them.
        const std::unique_ptr<QMimeData> dragged(pergs.mimeData(indexesOf(pergs, where)));
        // The target is a row with no parent index, which is how a view tells a drop between rows.
        // It may equal the row count: "drag 1 5" on five rows drops below the last. The mime data
        // belongs to the caller, hence the unique_ptr.
        QVERIFY(pergs.canDropMimeData(dragged.get(), Qt::MoveAction, text.toInt(), 0, {}));
        pergs.dropMimeData(dragged.get(), Qt::MoveAction, text.toInt(), 0, {});
    } else if (verb == QLatin1String("cut"))
        document.cut(pergs, rowsOf(where));
    else if (verb == QLatin1String("copy"))
        document.copy(pergs, rowsOf(where));
    else if (verb == QLatin1String("paste"))
        QCOMPARE(document.pasteAfter(pergs, where.toInt()), std::nullopt);
    else if (verb == QLatin1String("duplicate"))
        document.duplicate(pergs, rowsOf(where));
    else if (verb == QLatin1String("end"))
        pergs.readToEnd();
    else if (verb == QLatin1String("undo"))
        document.undoStack().undo();
    else if (verb == QLatin1String("redo"))
        document.undoStack().redo();
    else if (verb == QLatin1String("importutf16")) {
        // Has to come before the branch for "import", whose startsWith() would take this verb as
        // well. The text is written low byte first and without a byte order mark, and the step
        // passes when the import is refused.
        QByteArray bytes;
        for (const QChar c : text.split(QLatin1Char('|')).join(QLatin1Char('\n')))
            bytes += QByteArray{char(c.unicode() & 0xff), char(c.unicode() >> 8)};
        QVERIFY(document.importAfter(pergs, where.toInt(), writeText(texts, bytes)).refusal);
    } else if (verb.startsWith(QLatin1String("import"))) {
        // Each "|" stands for a line end, so "primeira|segunda|" with CR LF is two lines, the last
        // one ended as well.
        const QString end = verb == QLatin1String("importcrlf") ? QStringLiteral("\r\n") : QStringLiteral("\n");
        const QString path = writeText(texts, text.split(QLatin1Char('|')).join(end).toUtf8());
        QCOMPARE(document.importAfter(pergs, where.toInt(), path).refusal, std::nullopt);
    } else
        QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
}

// What a save leaves in the file is what the lists hold, in their order; the look is untouched.
void checkSaved(PhraseDocument& document, const QString& file, const QStringList& look)
{
    // Meant to be called right after a save that succeeded. The lists are compared with the file
    // as read through SQL, so a wrong order shows as much as a wrong phrase.
    QCOMPARE(questionsOf(file), everyPhrase(document.model(PhraseTable::Pergs)));
    QCOMPARE(answersOf(file), everyPhrase(document.model(PhraseTable::Resps)));
    // quote() keeps a Null, a number and a text apart, so a look rewritten with another type of
    // value would be noticed too.
    QCOMPARE(test::columnOf(file, QStringLiteral("SELECT quote(lbl1caption) || quote(txtCor) FROM Config")), look);
    QVERIFY(document.undoStack().isClean());
}

// Every question as stored, in rowid order: its type and its bytes in hex.
QStringList storedQuestions(const QString& file)
{
    // Type and bytes together tell apart values that look alike: 'um' reads "text 756D", the same
    // bytes as a BLOB read "blob 756D", and a Null reads "null" with nothing after it.
    return test::columnOf(file, QStringLiteral("SELECT typeof(Perg) || ' ' || hex(Perg) FROM Pergs ORDER BY rowid"));
}

// The rows a save case expects, from its tokens: "#k" is the k-th question as stored before the
// edits, "#k..#m" a run of them, anything else a phrase written in the editor.
QStringList expectedQuestions(const QStringList& tokens, const QStringList& stored)
{
    // The tokens are turned into the form that storedQuestions() gives, so both lists can be
    // compared directly.
    QStringList rows;
    for (const QString& token : tokens) {
        if (!token.startsWith(QLatin1Char('#'))) {
            // A phrase written in the editor is expected as text in UTF-8; the hex is in capitals
            // because SQLite's hex() writes it so.
            rows.append(QStringLiteral("text ") + QString::fromLatin1(token.toUtf8().toHex().toUpper()));
            continue;
        }
        // "#2..#4" splits into two ends and stands for 2, 3 and 4. A lone "#3" has one part, which
        // is both first and last. Numbers count from 0.
        const QStringList ends = token.split(QStringLiteral(".."));
        const int first = ends.first().mid(1).toInt();
        const int last = ends.last().mid(1).toInt();
        // A number beyond the stored rows yields "missing", which equals no stored row, so a slip
        // in a case fails the comparison instead of reading out of range.
        for (int i = first; i <= last; ++i)
            rows.append(stored.value(i, QStringLiteral("missing")));
    }
    return rows;
}

// SQL that leaves the questions given as SQL values at the given rowids.
QString storedAt(const QList<qint64>& rowids, const QStringList& values)
{
    // Unlike questions(), the values go in unquoted, as SQL expressions, so a case can store a
    // BLOB, a Null or bytes that are not UTF-8. There must be a value for each rowid.
    QString sql = QStringLiteral("DELETE FROM Pergs;");
    for (int i = 0; i < rowids.size(); ++i)
        sql += QStringLiteral("INSERT INTO Pergs(rowid, Perg) VALUES (%1, %2);").arg(rowids[i]).arg(values[i]);
    return sql;
}

// SQL for `count` questions "p0", "p1"... at rowids from `first` on, `step` apart.
QString runOfQuestions(const QString& first, int count, int step = 1)
{
    // The start is SQL text, so it can be an expression. The recursion yields 0 to count - 1: a
    // start of -1000 with 5 questions 300 apart gives the rowids -1000, -700, -400, -100 and 200.
    return QStringLiteral(
               "DELETE FROM Pergs; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
               "INSERT INTO Pergs(rowid, Perg) SELECT %1 + i * %3, 'p' || i FROM n;")
        .arg(first)
        .arg(count - 1)
        .arg(step);
}

// Another program writing the open file, as `what` says: "sql SQL" through a connection of its own,
// as the sqlite3 tool does; "editor STEP" another editor's edit, saved; "vacuum"; "wizard", the look
// saved as Kivo's wizard saves it; "backup", `backup` copied over the file in place, its time set
// back; "replace", another file renamed onto it. `written` is false where the platform keeps that
// from happening.
void writeOutside(const test::TempDatabase& database, const QString& what, const QString& backup, int pageSize,
                  bool& written)
{
    const QString file = database.file();
    // The first word picks the writer and the remainder is its argument, which keeps its spaces:
    // "editor insert 1 de B" passes "insert 1 de B" on to applyStep().
    const QString verb = what.section(QLatin1Char(' '), 0, 0);
    const QString rest = what.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("sql")) {
        database.exec(rest);
    } else if (verb == QLatin1String("editor")) {
        // A second document on the same file, with its own history. It is gone at the end of this
        // branch, so what the first editor meets later is the file it wrote, not a lock it holds.
        PhraseDocument other(file, pageSize);
        QTemporaryDir texts;
        applyStep(other, other.model(PhraseTable::Pergs), rest, texts);
        QCOMPARE(other.save(), std::nullopt);
    } else if (verb == QLatin1String("vacuum")) {
        database.exec(QStringLiteral("VACUUM"));
    } else if (verb == QLatin1String("wizard")) {
        store::Appearance look;
        look.lbl1caption = "Pergunte";
        store::AppearanceWriter(database.dir().toStdString()).save(look);
    } else if (verb == QLatin1String("backup")) {
        // Alike in all that can be seen without reading it: the header, change counter included, the
        // size, the file itself and the time of its content.
        const QByteArray copy = test::TempDatabase::bytesOf(backup);
        // These two check what the caller prepared, not the editor: if size or header differed,
        // the save could notice the change by them and the case would no longer test what it is
        // for. The header is the first 100 bytes of an SQLite file.
        QCOMPARE(copy.size(), database.bytes().size());
        QCOMPARE(copy.left(100), database.bytes().left(100));
        // Taken before the file is written, as writing moves it on.
        const QDateTime modified = QFileInfo(file).lastModified();
        QFile out(file);
        // Written into the existing file rather than renamed over it, so it stays the same file to
        // anyone who has it open. The flush comes before the time is set, or the bytes written
        // later would change the time again.
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(copy) == copy.size() && out.flush());
        QVERIFY(out.setFileTime(modified, QFileDevice::FileModificationTime));
        out.close();
        QCOMPARE(QFileInfo(file).lastModified(), modified);
    } else if (verb == QLatin1String("replace")) {
        // Made in the database's own folder, so the rename stays within one file system.
        const QString other = database.dir() + QStringLiteral("/outro.mdb");
        QVERIFY(QFile::copy(file, other));
        // Without a difference, the file put in place would hold the same phrases, and there would
        // be no change to refuse.
        test::TempDatabase::execOn(other, QStringLiteral("DELETE FROM Pergs WHERE rowid = 1"));
        const std::error_code replaced =
            store::replaceFile(store::pathFromUtf8(other.toStdString()), store::pathFromUtf8(file.toStdString()));
#ifdef Q_OS_WIN
        // Windows puts no file in the place of one that the editor holds open, so what the save
        // would find cannot come about there: the refusal is what guards the file.
        QVERIFY(replaced);
        QVERIFY(QFile::remove(other));
        return;
#else
        QVERIFY2(!replaced, replaced.message().c_str());
#endif
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown writer: ") + what));
    }
    // False as well when a check failed on the way. The checks above return before this line, so a
    // caller has to start with false for that to be seen.
    written = !QTest::currentTestFailed();
}

} // namespace

// Each slot named with _data fills the rows that the slot of the same name is run with, once for
// each row. The tests make temporary databases of their own, edit them through PhraseDocument and
// its models, and read the result back by SQL rather than through the editor, so a mistake in the
// model's reading cannot hide one in its writing.
class TestPhraseModel : public QObject {
    Q_OBJECT

private slots:
    void operations_data()
    {
        // The page size is how many questions opening reads at most. With 256 the five are all
        // read; with 2, rows 2 to 4 are still unread when the steps begin, so edits must work next
        // to rows the model has not seen.
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");

        const QString five = questions(Five);
        QTest::newRow("an edit keeps its place")
            << 256 << five << QStringList{"edit 1 Dois, com acento: ação"}
            << QStringList{"um", "Dois, com acento: ação", "três", "quatro", "cinco"};
        // The character takes two UTF-16 units in a QString and four bytes in the file, and must
        // come back whole.
        QTest::newRow("a character beyond 16 bits") << 256 << five << QStringList{"edit 0 Sorria 😀 agora"}
                                                    << QStringList{"Sorria 😀 agora", "dois", "três", "quatro", "cinco"};
        QTest::newRow("insert after a row") << 256 << five << QStringList{"insert 1 novo"}
                                            << QStringList{"um", "dois", "novo", "três", "quatro", "cinco"};
        QTest::newRow("insert at the top") << 256 << five << QStringList{"insert -1 novo"}
                                           << QStringList{"novo", "um", "dois", "três", "quatro", "cinco"};
        // Two rows are read here, and the three that are not must still follow the new one in the
        // file.
        QTest::newRow("insert at the top before rows not read")
            << 2 << five << QStringList{"insert -1 novo"}
            << QStringList{"novo", "um", "dois", "três", "quatro", "cinco"};
        // The neighbours lie at rowids 10 and 20, so there is room between them for the new row.
        QTest::newRow("insert into a gap between rowids")
            << 1 << questions({"a", "b", "c"}, {10, 20, 30}) << QStringList{"insert 0 x"}
            << QStringList{"a", "x", "b", "c"};
        // The second insert goes after row 5, which is the row the first insert made.
        QTest::newRow("insert after the last row")
            << 256 << five << QStringList{"insert 4 fim", "insert 5 fim 2"}
            << QStringList{"um", "dois", "três", "quatro", "cinco", "fim", "fim 2"};
        QTest::newRow("remove rows apart")
            << 256 << five << QStringList{"remove 0,2,4"} << QStringList{"dois", "quatro"};
        // The rows read are all gone after this step while the file still has three, so an empty
        // view must not be taken for an empty list.
        QTest::newRow("remove every row read, the rest stays")
            << 2 << five << QStringList{"remove 0,1"} << QStringList{"três", "quatro", "cinco"};
        QTest::newRow("move a run up") << 256 << five << QStringList{"up 2,3"}
                                       << QStringList{"um", "três", "quatro", "dois", "cinco"};
        // Each selected row changes places with the one below it: "um" with "dois", and "três"
        // with "quatro".
        QTest::newRow("move runs apart down")
            << 256 << five << QStringList{"down 0,2"} << QStringList{"dois", "um", "quatro", "três", "cinco"};
        // Row 1 is the last one read, so the move needs the row after it, which has yet to be
        // read.
        QTest::newRow("move down past the last row read")
            << 2 << five << QStringList{"down 1"} << QStringList{"um", "três", "dois", "quatro", "cinco"};
        // Row 0 has nowhere to go and row 1 is held behind it, so the order stays as it was
        // instead of the two changing places.
        QTest::newRow("the top row does not go up") << 256 << five << QStringList{"up 0,1"} << Five;
        QTest::newRow("the last row does not go down") << 256 << five << QStringList{"down 3,4"} << Five;
        // The three undos take back the move, the removal and the edit, which leaves "novo"
        // inserted; the redo then brings back "Um!" alone.
        QTest::newRow("undo and redo each kind")
            << 256 << five
            << QStringList{"insert 0 novo", "edit 0 Um!", "remove 3", "up 2", "undo", "undo", "undo", "redo"}
            << QStringList{"Um!", "novo", "dois", "três", "quatro", "cinco"};
        // The undo crosses the saved state, so the second save has to write the old order again,
        // and the redo leaves the move to be written by the last save.
        QTest::newRow("a move undone after a save is saved again")
            << 256 << five << QStringList{"up 1", "save", "undo", "save", "redo"}
            << QStringList{"dois", "um", "três", "quatro", "cinco"};
        QTest::newRow("an edit undone after a save is saved again")
            << 256 << five << QStringList{"edit 2 TRÊS", "save", "undo"} << Five;
        // The empty line and the one of three spaces are dropped, while the tabs around and inside
        // a phrase are kept.
        QTest::newRow("import accents and tabs, blank lines skipped")
            << 256 << five << QStringList{"import 0 Você já foi à Bahia?|\tcom\ttabs\t||   |Último"}
            << QStringList{"um", "Você já foi à Bahia?", "\tcom\ttabs\t", "Último", "dois", "três", "quatro", "cinco"};
        QTest::newRow("import lines ended by CR LF at the top")
            << 256 << five << QStringList{"importcrlf -1 primeira|segunda|"}
            << QStringList{"primeira", "segunda", "um", "dois", "três", "quatro", "cinco"};
        QTest::newRow("import before rows not read") << 2 << five << QStringList{"import 1 x|y"}
                                                     << QStringList{"um", "dois", "x", "y", "três", "quatro", "cinco"};
        // One undo takes back all three lines, as an import is a single step of the history.
        QTest::newRow("an import is undone at once") << 256 << five << QStringList{"import 0 x|y|z", "undo"} << Five;
        // The target counts the rows as they lie before the drag: dropped before row 3, "um" ends
        // at index 2, because its own leaving moves the others up by one.
        QTest::newRow("drag a row down past two")
            << 256 << five << QStringList{"drag 0 3"} << QStringList{"dois", "três", "um", "quatro", "cinco"};
        // Rows that were apart end side by side, in the order they had.
        QTest::newRow("drag rows apart to the top, undone and redone")
            << 256 << five << QStringList{"drag 1,3 0", "undo", "redo"}
            << QStringList{"dois", "quatro", "um", "três", "cinco"};
        QTest::newRow("drag a row below the last")
            << 256 << five << QStringList{"drag 1 5"} << QStringList{"um", "três", "quatro", "cinco", "dois"};
        // The first target lies inside the dragged run and the second right below it; both mean
        // the place where the rows already are.
        QTest::newRow("drag rows into their own place moves nothing")
            << 256 << five << QStringList{"drag 1,2 2", "drag 1,2 3"} << Five;
        // The paste counts rows after the cut: row 1 is then "quatro", and both rows land below
        // it.
        QTest::newRow("cut rows and paste them after a row")
            << 256 << five << QStringList{"cut 0,1", "paste 1"} << QStringList{"três", "quatro", "um", "dois", "cinco"};
        QTest::newRow("paste twice what was copied, then undo one")
            << 256 << five << QStringList{"copy 4", "paste -1", "paste 0", "undo"}
            << QStringList{"cinco", "um", "dois", "três", "quatro", "cinco"};
        // The cut leaves one row read. Moving it down brings "três" above "dois" from the part not
        // read, and row 1 of the paste is then "dois".
        QTest::newRow("cut before rows not read, pasted among them")
            << 2 << five << QStringList{"cut 0", "down 0", "paste 1"}
            << QStringList{"três", "dois", "um", "quatro", "cinco"};
        // The copies go together below row 2, the last one selected, and not each below its own
        // original.
        QTest::newRow("duplicate rows apart below the last of them")
            << 256 << five << QStringList{"duplicate 0,2", "undo", "redo"}
            << QStringList{"um", "dois", "três", "um", "três", "quatro", "cinco"};
        QTest::newRow("a cut undone after a save is saved again")
            << 256 << five << QStringList{"cut 2", "save", "undo"} << Five;
        // With two rows read at the start, the steps give um, três, dois, then zero on top, and
        // row 2 removed at the end is "três". The saves in between make each later edit build on
        // the layout the one before left.
        QTest::newRow("moves, inserts and removals before rows not read, saved between")
            << 2 << five << QStringList{"down 1", "save", "insert -1 zero", "save", "remove 2"}
            << QStringList{"zero", "um", "dois", "quatro", "cinco"};
        // After "end" the model knows where each row lies without having shown it, so this covers
        // moving rows whose phrases were not needed before.
        QTest::newRow("read to the end, rows never shown moved and saved, then edited")
            << 2 << five << QStringList{"end", "down 2", "save", "edit 4 Cinco!"}
            << QStringList{"um", "dois", "quatro", "três", "Cinco!"};
        QTest::newRow("read to the end, then an insert at the top moves every row")
            << 2 << five << QStringList{"end", "insert -1 novo"}
            << QStringList{"novo", "um", "dois", "três", "quatro", "cinco"};
        // The undo brings back three rows at once, and the removal after it must find the last of
        // them at row 4 again.
        QTest::newRow("read to the end, rows never shown removed, brought back and removed again")
            << 2 << five << QStringList{"end", "remove 2,3,4", "undo", "remove 4"}
            << QStringList{"um", "dois", "três", "quatro"};
        QTest::newRow("read to the end, a row never shown removed, saved and brought back")
            << 2 << five << QStringList{"end", "remove 3", "save", "undo"} << Five;
        QTest::newRow("read to the end, rows never shown cut, saved and pasted")
            << 2 << five << QStringList{"end", "cut 2,3", "save", "paste 0"}
            << QStringList{"um", "três", "quatro", "dois", "cinco"};
        // The first move gives a, c, b, d and is saved; the second takes d above b, so it works on
        // rowids that the save has chosen.
        QTest::newRow("read to the end over gaps between rowids")
            << 1 << questions({"a", "b", "c", "d"}, {10, 20, 30, 40}) << QStringList{"end", "down 1", "save", "up 3"}
            << QStringList{"a", "c", "d", "b"};
    }

    void operations()
    {
        QFETCH(int, pageSize);
        QFETCH(QString, setup);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);

        test::TempDatabase database(setup);
        const QString file = database.file();
        // Read before anything is edited, to be compared after each save.
        const QStringList look =
            test::columnOf(file, QStringLiteral("SELECT quote(lbl1caption) || quote(txtCor) FROM Config"));
        const QStringList answers = answersOf(file);
        QTemporaryDir texts;
        PhraseDocument document(file, pageSize);
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        // Opening shows one page at most, or the whole list when it is shorter than that.
        QCOMPARE(pergs.rowCount(), std::min<int>(pageSize, static_cast<int>(questionsOf(file).size())));

        // The "save" steps are handled here and not in applyStep(), because after each of them the
        // file is checked as well.
        for (const QString& step : steps) {
            if (step == QLatin1String("save")) {
                QCOMPARE(document.save(), std::nullopt);
                checkSaved(document, file, look);
                continue;
            }
            applyStep(document, pergs, step, texts);
            if (QTest::currentTestFailed())
                return;
        }
        // First the list as edited, then the file. checkSaved() compares the file with the model,
        // and the comparison after it with the expected rows, so a mistake that both share would
        // still be seen.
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
        // UTF-8 with no mark in front, and a newline after each phrase, the last one included.
        QCOMPARE(QString::fromUtf8(in.readAll()), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        // Imported into the other table, which none of the steps touch, so the answers must end up
        // as the questions followed by the answers of before.
        QCOMPARE(document.importAfter(document.model(PhraseTable::Resps), -1, exported).refusal, std::nullopt);
        QCOMPARE(document.save(), std::nullopt);
        QCOMPARE(answersOf(file), expected + answers);
    }

    void saves_data()
    {
        // The action is "save", "save as", "save as over" or "export". The expected rows are
        // tokens for expectedQuestions(). A refusal that is not empty is a part of the message
        // wanted, and the expected rows are then not looked at.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("refusal");

        // A Windows-1252 question, a BLOB, text with NUL bytes, a Null and a number, none of them UTF-8 text.
        const QString odd = storedAt({1, 2, 3, 4, 5}, {"CAST(X'566F63EA206AE120666F69203F' AS TEXT)", "X'00FF10'",
                                                       "CAST(X'610062' AS TEXT)", "NULL", "'um'"});
        // Rows sit on the smallest and the largest rowid there are, so there is no free one above
        // the first row or below the last.
        const QString limits = storedAt({std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min() + 1, 0,
                                         std::numeric_limits<qint64>::max() - 1, std::numeric_limits<qint64>::max()},
                                        {"'a'", "'b'", "'c'", "'d'", "'e'"});
        // Written as a subtraction, since the digits of this number without their sign go past the
        // largest 64-bit integer.
        const QString lowest = QStringLiteral("(-9223372036854775807 - 1)");
        const QString changed = QStringLiteral("foi alterado por outro programa");
        // Rowids 1 to 50 without a gap, so a row put between two others finds no free rowid there.
        const QString fifty = runOfQuestions("1", 50);
        // Five questions, the fourth longer than a phrase may be, and the same with one longer than
        // the engine would even move.
        const QString longFourth =
            runOfQuestions("1", 5) + "UPDATE Pergs SET Perg = printf('%.*c', 100000, 'x') WHERE rowid = 4;";
        // A tenth of a thousand times a thousand bytes is not enough for this case: the phrase is
        // 1,000,000 characters long, ten times the one above.
        const QString hugeFourth =
            runOfQuestions("1", 5) + "UPDATE Pergs SET Perg = printf('%.*c', 1000000, 'x') WHERE rowid = 4;";
        // Forty questions with gaps between their rowids, which a VACUUM closes.
        const QString gaps = runOfQuestions("1", 40) + "DELETE FROM Pergs WHERE rowid % 7 = 0;";

        QTest::newRow("an insert above stored bytes that are not UTF-8 leaves them as they are")
            << odd << 256 << QStringList{"insert -1 novo"} << "save" << QStringList{"novo", "#0..#4"} << "";
        // Each step starts from the order the one before left: #1 #0 #2 #3 #4, then #1 #0 #3 #2
        // #4, then #1 #0 #3 #4 #2.
        QTest::newRow("each odd value moved down by one") << odd << 256 << QStringList{"down 0", "down 2", "down 3"}
                                                          << "save" << QStringList{"#1", "#0", "#3", "#4", "#2"} << "";
        // The drag gives #1 #3 #4 #0 #2, the cut and paste take #1 to the end, and row 3
        // duplicated is then #2. The copy has to have the stored bytes too, NUL included.
        QTest::newRow("odd values dragged, cut and pasted, duplicated")
            << odd << 256 << QStringList{"drag 0,2 5", "cut 0", "paste 3", "duplicate 3"} << "save"
            << QStringList{"#3", "#4", "#0", "#2", "#2", "#1"} << "";
        QTest::newRow("an edit and a removal undone give the stored bytes back")
            << odd << 256 << QStringList{"edit 0 outra", "remove 1", "undo", "undo", "insert 0 novo", "down 2"}
            << "save" << QStringList{"#0", "novo", "#2", "#1", "#3", "#4"} << "";
        // The first byte sequence is not valid UTF-8, so the text shown could not give it back.
        // After the edit has been saved, the undo has to return to the bytes that were stored.
        QTest::newRow("Windows-1252 bytes edited, saved, undone and saved again")
            << odd << 256 << QStringList{"edit 0 outra", "save", "undo", "save", "redo", "undo"} << "save"
            << QStringList{"#0..#4"} << "";
        QTest::newRow("a BLOB removed, saved, then brought back")
            << odd << 256 << QStringList{"remove 1", "save", "undo"} << "save" << QStringList{"#0..#4"} << "";
        // Once the cut is saved the BLOB is no longer in the table, so the paste cannot read it
        // back from there.
        QTest::newRow("a BLOB cut, saved, then pasted") << odd << 256 << QStringList{"cut 1", "save", "paste 2"}
                                                        << "save" << QStringList{"#0", "#2", "#3", "#1", "#4"} << "";
        // The Null has to come back as a Null, not as an empty text.
        QTest::newRow("a Null cut, saved, then pasted at the top")
            << odd << 256 << QStringList{"cut 3", "save", "paste -1"} << "save"
            << QStringList{"#3", "#0", "#1", "#2", "#4"} << "";
        QTest::newRow("text with NUL bytes edited, saved, then undone")
            << odd << 256 << QStringList{"edit 2 x", "save", "undo"} << "save" << QStringList{"#0..#4"} << "";
        QTest::newRow("a row pasted into the other list is written as it shows")
            << storedAt({1, 2}, {"'um'", "'dois'"}) << 256 << QStringList{"copy 0", "paste 1"} << "save"
            << QStringList{"#0", "#1", "um"} << "";
        // The first row has the smallest rowid possible, so nothing fits above it and rows must
        // shift to make room. Of the 600, those from 256 on are not read yet and have to keep
        // their order all the same.
        QTest::newRow("rowids from the smallest integer, an insert at the top before rows not read")
            << runOfQuestions(lowest, 600) << 256 << QStringList{"insert -1 novo"} << "save"
            << QStringList{"novo", "#0..#599"} << "";
        // The first step gives #1 #0 #2 and so on; the last row read, #255, then goes on top,
        // ahead of the rows that are still unread.
        QTest::newRow("rowids from the smallest integer, a move down before rows not read")
            << runOfQuestions(lowest, 600) << 256 << QStringList{"down 0", "drag 255 0"} << "save"
            << QStringList{"#255", "#1", "#0", "#2..#254", "#256..#599"} << "";
        // The last question lies at 9223372036854775806, which leaves a single free rowid above
        // it. All 600 rows are read at opening, as the page holds 1000.
        QTest::newRow("rowids up to the largest integer, all read, an insert after the last")
            << runOfQuestions("9223372036854775207", 600) << 1000 << QStringList{"insert 599 fim", "insert -1 início"}
            << "save" << QStringList{"início", "#0..#599", "fim"} << "";
        // The first drag gives #4 #0 #1 #2 #3 and the second #4 #1 #2 #3 #0. Both inserts go after
        // row 2, so the later one, "y", comes before "x".
        QTest::newRow("rowids at both limits, rows moved across them")
            << limits << 256 << QStringList{"drag 4 0", "drag 1 5", "insert 2 x", "insert 2 y"} << "save"
            << QStringList{"#4", "#1", "#2", "y", "x", "#3", "#0"} << "";
        // After the inserts the rows are #0 x #1 y #2 #3 #4; row 4 removed is #2, and "up 3" takes
        // y above #1.
        QTest::newRow("negative rowids with gaps, inserts between and a removal")
            << runOfQuestions("-1000", 5, 300) << 256 << QStringList{"insert 0 x", "insert 2 y", "remove 4", "up 3"}
            << "save" << QStringList{"#0", "x", "y", "#1", "#3", "#4"} << "";
        // Ten rows are read and rowid 11 belongs to the first one that is not, so edits at the end
        // of the page have no room there. After the first drag row 8 is #9, which the second takes
        // to the top; the duplicates of #9 and #1 follow the pair.
        QTest::newRow("rowids with no gap, rows not read after them, many moves")
            << fifty << 10 << QStringList{"drag 0 10", "drag 8 0", "insert 4 meio", "duplicate 0,1"} << "save"
            << QStringList{"#9", "#1", "#9", "#1", "#2", "#3", "#4", "meio", "#5..#8", "#0", "#10..#49"} << "";
        // The values here are the odd ones, so rows moved without having been shown must still
        // keep type and bytes.
        QTest::newRow("after Ctrl+End, an insert at the top and moves over rows never shown")
            << odd << 1 << QStringList{"end", "insert -1 novo", "down 2", "drag 4 1"} << "save"
            << QStringList{"novo", "#3", "#0", "#2", "#1", "#4"} << "";
        // The duplicate of #3 lies at row 4 after the second step, so the cut takes that copy
        // together with #1, and the paste puts both below #0.
        QTest::newRow("after Ctrl+End, rows never shown duplicated, cut and pasted")
            << odd << 2 << QStringList{"end", "duplicate 3", "cut 1,4", "paste 0"} << "save"
            << QStringList{"#0", "#1", "#3", "#2", "#3", "#4"} << "";
        // The insert moves each stored question down by one, so row 300 is #299, which changes
        // places with #300.
        QTest::newRow("rowids from the smallest integer, after Ctrl+End, an insert at the top")
            << runOfQuestions(lowest, 600) << 256 << QStringList{"end", "insert -1 novo", "down 300"} << "save"
            << QStringList{"novo", "#0..#298", "#300", "#299", "#301..#599"} << "";
        QTest::newRow("an import of UTF-16 without its mark is refused, and saves nothing of it")
            << odd << 256 << QStringList{"importutf16 0 Oi?|Tudo bem?"} << "save" << QStringList{"#0..#4"} << "";
        // The long row is #3. It is not touched itself, but the rows on both sides of it change,
        // ending as novo #1 #0 #3 #2 #4 with its bytes as they were.
        QTest::newRow("a phrase too long to read stays in its place as rows move around it")
            << longFourth << 256 << QStringList{"down 0", "insert 3 novo", "drag 4 0", "drag 3 5"} << "save"
            << QStringList{"novo", "#1", "#0", "#3", "#2", "#4"} << "";
        QTest::newRow("a phrase too long to read removed")
            << longFourth << 256 << QStringList{"remove 3"} << "save" << QStringList{"#0..#2", "#4"} << "";
        // The page of 2 and "end" leave the long row known by its place only. The new row is first
        // put on top and then dropped right before it.
        QTest::newRow("a phrase longer than the engine moves stays as rows move around it")
            << hugeFourth << 2 << QStringList{"end", "insert -1 topo", "drag 0 4"} << "save"
            << QStringList{"#0..#2", "topo", "#3", "#4"} << "";
        // The first step drags the long row itself, to index 1, and the second brings #4 to the
        // top. The order must come out right and the long value unchanged.
        QTest::newRow("a phrase longer than the engine moves: the others move past it")
            << hugeFourth << 256 << QStringList{"drag 3 1", "drag 4 0"} << "save"
            << QStringList{"#4", "#0", "#3", "#1", "#2"} << "";
        QTest::newRow("a phrase too long to read cannot come first, where the oracle would refuse the file")
            << longFourth << 256 << QStringList{"drag 3 0"} << "save" << QStringList{} << "A pergunta 1 é longa demais";
        // A copy has to read each phrase to write it elsewhere, which a save in place need not do
        // for a row that stays.
        QTest::newRow("a phrase too long to read is not copied elsewhere")
            << longFourth << 256 << QStringList{"down 0"} << "save as" << QStringList{} << "longa demais para ser lida";

        // Another program writes the file: every way refuses the save, and the file stays as that
        // program left it, unless the look alone changed.
        QTest::newRow("another program's edit while a row is inserted")
            << fifty << 256
            << QStringList{"insert 0 novo", "outside sql UPDATE Pergs SET Perg = Perg || ' [B]' WHERE rowid = 40"}
            << "save" << QStringList{} << changed;
        // The other program removed a different question from the one edited here, and the save is
        // refused all the same, because the file is no longer the one that was read.
        QTest::newRow("another program's removal while a row is edited")
            << fifty << 256 << QStringList{"edit 39 p39 [A]", "outside sql DELETE FROM Pergs WHERE rowid = 2"} << "save"
            << QStringList{} << changed;
        QTest::newRow("another program's insert while a row is removed")
            << fifty << 256 << QStringList{"remove 1", "outside sql INSERT INTO Pergs(Perg) VALUES ('de B')"} << "save"
            << QStringList{} << changed;
        QTest::newRow("another program's edit of an answer while a row is moved")
            << fifty << 256 << QStringList{"down 3", "outside sql UPDATE Resps SET Resp = 'B' WHERE rowid = 1"}
            << "save" << QStringList{} << changed;
        QTest::newRow("another editor's insert and save, then a save")
            << runOfQuestions("1", 5) << 256 << QStringList{"remove 0", "outside editor insert 1 de B"} << "save"
            << QStringList{} << changed;
        // The new file would hold rows read before the change and rows read after it, so the
        // target being another file does not make the save possible.
        QTest::newRow("another editor's insert and save, then \"Salvar como...\" to a new file")
            << runOfQuestions("1", 5) << 256 << QStringList{"remove 0", "outside editor insert 1 de B"} << "save as"
            << QStringList{} << changed;
        QTest::newRow("another editor's insert and save, then \"Salvar como...\" onto the file itself")
            << runOfQuestions("1", 5) << 256 << QStringList{"remove 0", "outside editor insert 1 de B"}
            << "save as over" << QStringList{} << changed;
        // VACUUM gives new rowids to a table without an integer key. The five rows read hold 1 to
        // 5, below the first gap at 7, and keep them; the others are read after it, from where
        // they are by then. Five of the forty were deleted, hence #0 to #34.
        QTest::newRow("a VACUUM while rows are not read, then Ctrl+End and a save onto the file as it is")
            << gaps << 5 << QStringList{"edit 1 A", "outside vacuum", "end"} << "save"
            << QStringList{"#0", "A", "#2..#34"} << "";
        // Here the places of all rows were read before the VACUUM closed the gaps, so those from
        // the first gap on no longer hold and the save has to refuse.
        QTest::newRow("a VACUUM after Ctrl+End, then a save")
            << gaps << 5 << QStringList{"end", "remove 34", "outside vacuum"} << "save" << QStringList{} << changed;
        QTest::newRow("a VACUUM after Ctrl+End, then an export")
            << gaps << 5 << QStringList{"end", "outside vacuum"} << "export" << QStringList{} << changed;
        QTest::newRow("a VACUUM after Ctrl+End, then \"Salvar como...\"")
            << gaps << 5 << QStringList{"end", "edit 30 X", "outside vacuum"} << "save as" << QStringList{} << changed;
        // The preparation for this case is in saves(), which makes a backup that differs by one
        // letter.
        QTest::newRow("a backup with the same change counter, size and time copied over the file")
            << fifty << 256 << QStringList{"edit 2 A", "outside backup"} << "save" << QStringList{} << changed;
        QTest::newRow("another file put in place of the one open")
            << fifty << 256 << QStringList{"insert 0 novo", "outside replace"} << "save" << QStringList{} << changed;
        // The phrases are as they were read and just the look was rewritten, so this is a change
        // the save accepts.
        QTest::newRow("the wizard's save of the look while a row is moved: saved onto the file as it is")
            << fifty << 256 << QStringList{"drag 3 0", "outside wizard"} << "save"
            << QStringList{"#3", "#0..#2", "#4..#49"} << "";
        // The phrase lands at row 2, which the message counts from 1 as question 3.
        QTest::newRow("an empty phrase inserted") << runOfQuestions("1", 5) << 256 << QStringList{"insert 1 "} << "save"
                                                  << QStringList{} << "A pergunta 3 está em branco";
        QTest::newRow("a question erased down to spaces") << runOfQuestions("1", 5) << 256 << QStringList{"edit 4  \t "}
                                                          << "save" << QStringList{} << "A pergunta 5 está em branco";
    }

    // Each save through SQL: the rows exact, values nobody edited byte for byte, or the save
    // refused with the file byte for byte as it was and the edits still there. "Salvar como..."
    // and "Exportar..." refuse as a save does, and leave nothing behind.
    void saves()
    {
        QFETCH(QString, setup);
        QFETCH(int, pageSize);
        QFETCH(QStringList, steps);
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        QFETCH(QString, refusal);

        test::TempDatabase database(setup);
        const QString file = database.file();
        const QStringList stored = storedQuestions(file);
        const QStringList answers = test::columnOf(file, QStringLiteral("SELECT hex(Resp) FROM Resps ORDER BY rowid"));
        QTemporaryDir texts;
        // A backup that differs from the file by one phrase of the same length, with as many saves.
        const QString backup = texts.filePath(QStringLiteral("cópia.mdb"));
        // File and backup get one update each from the same starting point, so the change counter
        // in their headers advances alike. "p0B" and "p0F" are equally long, which keeps the sizes
        // equal.
        if (steps.contains(QStringLiteral("outside backup"))) {
            QVERIFY(QFile::copy(file, backup));
            test::TempDatabase::execOn(backup, QStringLiteral("UPDATE Pergs SET Perg = Perg || 'B' WHERE rowid = 1"));
            database.exec(QStringLiteral("UPDATE Pergs SET Perg = Perg || 'F' WHERE rowid = 1"));
        }
        // Read after the backup was prepared, since the "#k" tokens mean the questions as the
        // editor finds them on opening.
        const QStringList before = storedQuestions(file);
        PhraseDocument document(file, pageSize);
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        for (const QString& step : steps) {
            if (step == QLatin1String("save")) {
                QCOMPARE(document.save(), std::nullopt);
                continue;
            }
            if (step.startsWith(QLatin1String("outside "))) {
                bool written = false;
                // The 8 characters of "outside " are taken off, leaving the writer and its
                // argument.
                writeOutside(database, step.mid(8), backup, pageSize, written);
                // Nothing is left to test where the platform keeps the other program from writing,
                // or where a check in there has already failed.
                if (!written)
                    return;
                continue;
            }
            applyStep(document, pergs, step, texts);
            if (QTest::currentTestFailed())
                return;
        }
        // The file after the steps, with whatever another program wrote into it; this is what a
        // refused save has to leave.
        const QByteArray written = database.bytes();
        const QString elsewhere = texts.filePath(QStringLiteral("Nova.mdb"));
        PhraseDocument::SaveOutcome outcome;
        if (action == QLatin1String("export")) {
            const auto answer = document.exportTo(pergs, elsewhere);
            // An export answers with an optional message. It is put into the form of a save's
            // outcome, so that the checks below serve each action alike.
            outcome = {answer ? PhraseDocument::SaveOutcome::Kind::Refused : PhraseDocument::SaveOutcome::Kind::Saved,
                       answer.value_or(editor::Message()).text};
        } else if (action.startsWith(QLatin1String("save as"))) {
            outcome = document.saveAs(action == QLatin1String("save as over") ? file : elsewhere);
        } else {
            // With a progress argument, an empty one here, save() answers with an outcome; without
            // it, as used elsewhere, it answers with an optional message.
            outcome = document.save(store::SaveProgress());
        }
        if (!refusal.isEmpty()) {
            QVERIFY2(outcome.message.contains(refusal), qPrintable(outcome.message));
            QCOMPARE(database.bytes(), written);
            QVERIFY(!QFile::exists(elsewhere));
            // Hidden files are listed too, so a journal or a half-written temporary file beside
            // the database would fail this.
            QCOMPARE(QDir(database.dir()).entryList(QDir::Files | QDir::Hidden), QStringList{"Kivo.mdb"});
            // An export saves no edits and its case makes none, so the state of the history says
            // nothing there.
            if (action != QLatin1String("export"))
                QVERIFY(!document.undoStack().isClean());
            return;
        }
        // Merged is what a save answers when it went onto a file that has changed in a way that
        // does not stand against the edits.
        QVERIFY2(outcome.kind == PhraseDocument::SaveOutcome::Kind::Saved ||
                     outcome.kind == PhraseDocument::SaveOutcome::Kind::Merged,
                 qPrintable(outcome.message));
        QCOMPARE(storedQuestions(file), expectedQuestions(expected, before));
        QCOMPARE(test::columnOf(file, QStringLiteral("SELECT hex(Resp) FROM Resps ORDER BY rowid")), answers);
        QCOMPARE(test::columnOf(file, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        // The checks that follow compare the file with the list still open in this document, and
        // are made for a plain save only.
        if (outcome.kind == PhraseDocument::SaveOutcome::Kind::Merged)
            return;
        // The list read afresh is the list read on from where the editor stopped, and a save with
        // nothing new writes nothing.
        PhraseDocument reopened(file, pageSize);
        // Rows too long to read appear in both lists as the same placeholder, so they are compared
        // by place here; their bytes were compared above.
        QCOMPARE(everyRow(reopened.model(PhraseTable::Pergs)), everyRow(pergs));
        const QByteArray saved = database.bytes();
        QCOMPARE(document.save(), std::nullopt);
        QCOMPARE(database.bytes(), saved);
        // The layout the save left holds the next edits as well.
        document.insertAfter(pergs, -1, {"depois"});
        QCOMPARE(document.save(), std::nullopt);
        QCOMPARE(storedQuestions(file), expectedQuestions(QStringList{"depois"} + expected, before));
    }

    void merges_data()
    {
        // "mine" are steps of this editor, left unsaved, and "theirs" what another program writes
        // meanwhile, in the words of writeOutside(). The clashes are the stretches that both sides
        // changed.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QStringList>("mine");
        QTest::addColumn<QStringList>("theirs");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("clashes");

        const QString five = questions(Five);
        const QString fifty = runOfQuestions("1", 50);
        QStringList fiftyTexts;
        for (int i = 0; i < 50; ++i)
            fiftyTexts.append(QStringLiteral("p%1").arg(i));
        // Forty questions with gaps between their rowids, which a VACUUM closes.
        const QString gaps = runOfQuestions("1", 40) + "DELETE FROM Pergs WHERE rowid % 7 = 0;";
        QStringList gapTexts;
        for (int i = 0; i < 40; ++i) {
            // Question i is stored at rowid i + 1, so this leaves out the ones the setup deletes,
            // p6 and p13 among them, and 35 texts remain.
            if ((i + 1) % 7 != 0)
                gapTexts.append(QStringLiteral("p%1").arg(i));
        }

        QTest::newRow("another editor inserted after a row, which moved rowids; a removal here")
            << five << 256 << QStringList{"remove 3"} << QStringList{"editor insert 1 de B"}
            << QStringList{"um", "dois", "de B", "três", "cinco"} << 0;
        // Neither insert can be said to come first, so both are kept, this editor's before the
        // other's, and the place counts as one clash.
        QTest::newRow("both inserted after the same row")
            << five << 256 << QStringList{"insert 1 de A"} << QStringList{"editor insert 1 de B"}
            << QStringList{"um", "dois", "de A", "de B", "três", "quatro", "cinco"} << 1;
        // Both wordings stay, one after the other, and the user is told; neither side's text is
        // thrown away.
        QTest::newRow("both edited the same question")
            << five << 256 << QStringList{"edit 1 Dois [A]"}
            << QStringList{"sql UPDATE Pergs SET Perg = 'Dois [B]' WHERE rowid = 2"}
            << QStringList{"um", "Dois [A]", "Dois [B]", "três", "quatro", "cinco"} << 1;
        // An edit outlives the other side's removal, so the question comes back in the words given
        // to it here. The next case is the same with the sides exchanged.
        QTest::newRow("the other program removed the question edited here")
            << five << 256 << QStringList{"edit 1 Dois [A]"} << QStringList{"sql DELETE FROM Pergs WHERE rowid = 2"}
            << QStringList{"um", "Dois [A]", "três", "quatro", "cinco"} << 1;
        QTest::newRow("the other program edited the question removed here")
            << five << 256 << QStringList{"remove 1"}
            << QStringList{"sql UPDATE Pergs SET Perg = 'Dois [B]' WHERE rowid = 2"}
            << QStringList{"um", "Dois [B]", "três", "quatro", "cinco"} << 1;
        QTest::newRow("edits apart, a move here and an edit there")
            << five << 256 << QStringList{"down 0"}
            << QStringList{"sql UPDATE Pergs SET Perg = 'Cinco [B]' WHERE rowid = 5"}
            << QStringList{"dois", "um", "três", "quatro", "Cinco [B]"} << 0;
        // After this update no old rowid is in use any more, so rows can be matched by what they
        // say but not by where they lie.
        QTest::newRow("every rowid moved by the other program, found by the phrases")
            << five << 256 << QStringList{"edit 2 Três [A]", "remove 4"}
            << QStringList{"sql UPDATE Pergs SET rowid = rowid + 1000"}
            << QStringList{"um", "dois", "Três [A]", "quatro"} << 0;
        // The VACUUM changes rowids and no phrase, so the removal of the last question is all the
        // merge has to apply, without a clash.
        QTest::newRow("a VACUUM after Ctrl+End, the last question removed here")
            << gaps << 5 << QStringList{"end", "remove 34"} << QStringList{"vacuum"} << gapTexts.mid(0, 34) << 0;
        QTest::newRow("rows never read, another editor's insert at the top, the last question removed here")
            << fifty << 10 << QStringList{"end", "remove 49"} << QStringList{"editor insert -1 topo"}
            << QStringList{"topo"} + fiftyTexts.mid(0, 49) << 0;
        // Ten rows are read and the other program's rows come after the fiftieth, so they are
        // reached only by reading the file on to its new end.
        QTest::newRow("rows never reached, the other program's rows added at the end, an insert at the top here")
            << fifty << 10 << QStringList{"insert -1 A"}
            << QStringList{"sql INSERT INTO Pergs(Perg) VALUES ('B1'), ('B2')"}
            << QStringList{"A"} + fiftyTexts + QStringList{"B1", "B2"} << 0;
        QTest::newRow("both edited the question before one too long to read, which stays")
            << five + "UPDATE Pergs SET Perg = printf('%.*c', 100000, 'x') WHERE rowid = 3;" << 256
            << QStringList{"edit 1 Dois [A]"} << QStringList{"sql UPDATE Pergs SET Perg = 'Dois [B]' WHERE rowid = 2"}
            << QStringList{"um", "Dois [A]", "Dois [B]", "<longa>", "quatro", "cinco"} << 1;
        // The changes are in different tables, so they do not meet. That the other program's
        // answer stays is checked by the comparison of the answers in merges().
        QTest::newRow("the answers changed there, a question edited here")
            << five << 256 << QStringList{"edit 0 Um [A]"}
            << QStringList{"sql UPDATE Resps SET Resp = 'B' WHERE rowid = 1"}
            << QStringList{"Um [A]", "dois", "três", "quatro", "cinco"} << 0;
    }

    // A file another program wrote takes the edits as they apply to it now: nothing that either
    // side kept is lost, and where both changed a stretch, it is told.
    void merges()
    {
        QFETCH(QString, setup);
        QFETCH(int, pageSize);
        QFETCH(QStringList, mine);
        QFETCH(QStringList, theirs);
        QFETCH(QStringList, expected);
        QFETCH(int, clashes);
        test::TempDatabase database(setup);
        const QString file = database.file();
        QTemporaryDir texts;
        PhraseDocument document(file, pageSize);
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        for (const QString& step : mine)
            applyStep(document, pergs, step, texts);
        for (const QString& step : theirs) {
            bool written = false;
            writeOutside(database, step, QString(), pageSize, written);
            // The writers used in these rows work on each platform, so unlike in saves() a write
            // that did not happen is a failure.
            QVERIFY(written);
        }
        // Read after the other program wrote. The steps here edit questions only, so the merged
        // file must have these answers, its changes included.
        const QStringList answers = answersOf(file);
        const QByteArray before = database.bytes();
        // A plain save has to be refused first, with the file untouched; merging is a second step
        // that the caller asks for.
        const auto refused = document.save(store::SaveProgress());
        QCOMPARE(refused.kind, PhraseDocument::SaveOutcome::Kind::ChangedElsewhere);
        QCOMPARE(database.bytes(), before);
        // Holds either a message that tells why no merge is possible or the merge itself, so the
        // message is looked for before the merge is taken out.
        auto prepared = document.prepareMerge();
        if (const auto* why = std::get_if<editor::Message>(&prepared))
            QFAIL(qPrintable(why->text));
        auto& merge = std::get<PhraseDocument::Merge>(prepared);
        QCOMPARE(int(merge.pergs->clashes().size() + merge.resps->clashes().size()), clashes);
        // The text that tells the user of clashes must be there exactly when there are some.
        QCOMPARE(merge.clashes.isEmpty(), clashes == 0);
        QVERIFY(merge.phrasesChanged);
        // Empty quotation marks would mean that a phrase was to be quoted and turned out to be
        // missing.
        QVERIFY2(!merge.clashes.contains(QStringLiteral("«»")), qPrintable(merge.clashes));
        QCOMPARE(document.saveMerge(merge).kind, PhraseDocument::SaveOutcome::Kind::Merged);
        // The case writes the long phrase as a placeholder. SQL reads it in full from the file, so
        // it is put back to its 100,000 letters here.
        expected.replaceInStrings(QStringLiteral("<longa>"), QString(100000, QLatin1Char('x')));
        QCOMPARE(questionsOf(file), expected);
        QCOMPARE(answersOf(file), answers);
        QCOMPARE(test::columnOf(file, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    }

    void otherColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");

        // The columns of DB Browser's "Add field", and a table whose rowid is a column of its own.
        const QString added = questions(Five) + "ALTER TABLE Pergs ADD COLUMN Categoria TEXT DEFAULT 'nova'; "
                                                "UPDATE Pergs SET Categoria = 'c' || rowid;";
        // The id is declared INTEGER PRIMARY KEY, which SQLite makes another name for the rowid.
        // Moving a row therefore changes a column the user can see, and Categoria has to follow
        // the phrase and not the id.
        const QString keyed = "DROP TABLE Pergs; CREATE TABLE Pergs (id INTEGER PRIMARY KEY, Perg TEXT, Categoria TEXT "
                              "DEFAULT 'nova'); INSERT INTO Pergs VALUES (1, 'um', 'c1'), (2, 'dois', 'c2'), (3, "
                              "'três', 'c3'), (4, 'quatro', 'c4'), (5, 'cinco', 'c5');";
        const QStringList stored{"um|c1", "dois|c2", "três|c3", "quatro|c4", "cinco|c5"};
        for (const auto& file : {std::pair{"added", added}, std::pair{"keyed", keyed}}) {
            const char* name = file.first;
            const QString& table = file.second;
            // Names each row after its table, as in "keyed: an edit keeps the row's", because both
            // tables go through the same cases.
            const auto row = [&](const char* what) -> QTestData& {
                return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(name, what)));
            };
            row("rows moved keep theirs") << table << QStringList{"down 0", "drag 4 1"}
                                          << QStringList{"dois|c2", "cinco|c5", "um|c1", "três|c3", "quatro|c4"};
            row("an edit keeps the row's") << table << QStringList{"edit 1 Dois!"}
                                           << QStringList{"um|c1", "Dois!|c2", "três|c3", "quatro|c4", "cinco|c5"};
            row("Ctrl+D copies them") << table << QStringList{"duplicate 1"}
                                      << QStringList{"um|c1", "dois|c2", "dois|c2", "três|c3", "quatro|c4", "cinco|c5"};
            // The new rows have no value of their own for the column and get its default, 'nova',
            // while the rows that shift to make room keep theirs.
            row("an insert at the top moving every row takes the default")
                << table << QStringList{"insert -1 novo", "insert -1 mais"}
                << QStringList{"mais|nova", "novo|nova"} + stored;
            // The save has deleted the row from the table, so the undo must bring back its
            // category as well as its phrase.
            row("a removal brought back after a save") << table << QStringList{"remove 1", "save", "undo"} << stored;
            row("an edit undone after a save") << table << QStringList{"edit 2 X", "save", "undo"} << stored;
            row("a cut pasted after a save") << table << QStringList{"cut 0", "save", "paste 2"}
                                             << QStringList{"dois|c2", "três|c3", "quatro|c4", "um|c1", "cinco|c5"};
        }
    }

    // Columns that a person added beside the phrases keep their values in every row the editor
    // moves, edits, copies or brings back, and are told as the file opens.
    void otherColumns()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        test::TempDatabase database(table);
        QTemporaryDir texts;
        PhraseDocument document(database.file(), 256);
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        // The notice has to name the extra column, so that a person knows the file holds more than
        // phrases.
        QVERIFY(document.notice() && document.notice()->contains(QStringLiteral("Categoria")));
        for (const QString& step : steps) {
            if (step == QLatin1String("save"))
                QCOMPARE(document.save(), std::nullopt);
            else
                applyStep(document, pergs, step, texts);
        }
        QCOMPARE(document.save(), std::nullopt);
        // Joined into one text per row, so a category that ended up beside the wrong phrase shows
        // as a difference.
        QCOMPARE(test::columnOf(database.file(),
                                QStringLiteral("SELECT Perg || '|' || Categoria FROM Pergs ORDER BY rowid")),
                 expected);
        QCOMPARE(test::columnOf(database.file(), QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    }

    // Rounds of random edits, each saved and read again, over rows stored as BLOBs ("r0", "r1"...)
    // at rowids near either limit, across zero and with gaps: every row nobody wrote stays a BLOB
    // byte for byte, every row written is text, and the order is the order shown.
    void randomEditsSaveExactly()
    {
        const quint32 seed = test::testSeed();
        std::mt19937 random(seed);
        const QByteArray replay = "replay with KIVO_SEED=" + QByteArray::number(seed);
        // Gives 0 to n - 1. For n of 0 the divisor becomes 1 and the answer 0, so an empty list
        // does not lead to a division by zero.
        const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(std::max(n, 1))); };
        // The last start leaves room for the widest spread: 29 steps of 3 are 87, which ends two
        // below the largest integer. From -45 a gap of 2 or 3 runs across zero.
        const qint64 ends[] = {std::numeric_limits<qint64>::min(), -45, std::numeric_limits<qint64>::max() - 89};
        QList<qint64> rowids;
        QStringList values;
        const qint64 start = ends[below(3)];
        const int gap = 1 + below(3);
        for (int i = 0; i < 30; ++i) {
            rowids.append(start + i * gap);
            // The first letter tells a row's history: "r" was stored by the setup, "n" was
            // inserted and "e" was edited. The expected type is worked out from it after each
            // round.
            values.append(QStringLiteral("CAST('r%1' AS BLOB)").arg(i));
        }
        test::TempDatabase database(storedAt(rowids, values));
        int written = 0;
        for (int round = 0; round < 30; ++round) {
            // A new document for each round, so the history starts empty and the list is read from
            // what the last save wrote, in pages of 1 to 12 rows.
            PhraseDocument document(database.file(), 1 + below(12));
            PhraseModel& pergs = document.model(PhraseTable::Pergs);
            for (int edit = 0; edit < 8; ++edit) {
                // As the view does when every row read is gone.
                if (pergs.rowCount() == 0)
                    pergs.fetchMore({});
                const int count = pergs.rowCount();
                const int row = below(count);
                QList<int> some;
                for (int i = 0; i < count; ++i) {
                    // Each row is taken with a chance of one in four, which gives runs as well as
                    // rows apart.
                    if (below(4) == 0)
                        some.append(i);
                }
                if (some.isEmpty())
                    some.append(row);
                switch (below(9)) {
                case 0:
                    document.insertAfter(pergs, row - 1, {QStringLiteral("n%1").arg(++written)});
                    break;
                case 1:
                    // Removing happens only when something stays, because a file without questions
                    // cannot be saved. The cut below keeps to the same rule.
                    if (pergs.totalCount() > some.size())
                        document.remove(pergs, some);
                    break;
                case 2:
                    pergs.setData(pergs.index(row, 0), QStringLiteral("e%1").arg(++written));
                    break;
                case 3:
                    document.move(pergs, some, below(2) == 0 ? -1 : 1);
                    break;
                case 4:
                    // The target runs from 0 to count, so a drop below the last row is among the
                    // tries.
                    pergs.moveRowsTo(some, below(count + 1));
                    break;
                case 5:
                    if (pergs.totalCount() > some.size()) {
                        document.cut(pergs, some);
                        // After the cut there may be no row left in view; the range then yields
                        // -1, which pastes at the top.
                        QCOMPARE(document.pasteAfter(pergs, below(pergs.rowCount() + 1) - 1), std::nullopt);
                    }
                    break;
                case 6:
                    document.duplicate(pergs, some);
                    break;
                case 7:
                    // With nothing to undo or redo QUndoStack does nothing, so no check is needed
                    // first.
                    document.undoStack().undo();
                    break;
                default:
                    document.undoStack().redo();
                }
            }
            // Taken before the save, which must neither change the list nor write anything else
            // than it.
            const QStringList shown = everyPhrase(pergs);
            QVERIFY2(document.save() == std::nullopt, replay);
            QStringList expected;
            // A row that was copied, cut and pasted or brought back by an undo still begins with
            // "r" and must still be a BLOB.
            for (const QString& phrase : shown)
                expected.append(
                    (phrase.startsWith(QLatin1Char('r')) ? QStringLiteral("blob ") : QStringLiteral("text ")) +
                    QString::fromLatin1(phrase.toUtf8().toHex().toUpper()));
            QVERIFY2(storedQuestions(database.file()) == expected, replay);
            QVERIFY2(everyPhrase(pergs) == shown, replay);
        }
        QCOMPARE(test::columnOf(database.file(), QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
    }

    void cancelledSave_data()
    {
        // How many progress reports are answered with "go on" before one is answered with "stop".
        QTest::addColumn<int>("answersGiven");
        QTest::newRow("stopped before the first step") << 0;
        QTest::newRow("stopped after a thousand rows written") << 1;
    }

    // A save stopped from its progress writes nothing and keeps the edits, to be saved later.
    void cancelledSave()
    {
        QFETCH(int, answersGiven);
        test::TempDatabase database(runOfQuestions("1", 4000));
        const QByteArray before = database.bytes();
        // A page larger than the list, so that all 4000 rows are read and can be selected.
        PhraseDocument document(database.file(), 5000);
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        // Every other row, so that each is a step of its own.
        QList<int> rows;
        for (int row = 0; row < 4000; row += 2)
            rows.append(row);
        document.remove(pergs, rows);
        QList<std::uint64_t> told;
        std::uint64_t steps = 0;
        const auto outcome = document.save([&](std::uint64_t done, std::uint64_t total) {
            told.append(done);
            steps = total;
            // With 1 answer given, the report at 0 is accepted and the next one, at 1024, is
            // turned down. With 0 the very first one stops the save.
            return told.size() <= answersGiven;
        });
        QCOMPARE(steps, std::uint64_t{2000});
        QCOMPARE(outcome.kind, PhraseDocument::SaveOutcome::Kind::Cancelled);
        QCOMPARE(told.size(), answersGiven + 1);
        // Reports come every 1024 steps, so the last one told stands at 0 or at 1024 of the 2000.
        QCOMPARE(told.last(), std::uint64_t(1024 * answersGiven));
        QCOMPARE(database.bytes(), before);
        QVERIFY(!document.undoStack().isClean());
        QCOMPARE(document.save(), std::nullopt);
        // The rows removed were p0, p2, p4 and so on, which leaves p1 first and 2000 questions in
        // all.
        QCOMPARE(questionsOf(database.file()).first(), QStringLiteral("p1"));
        QCOMPARE(questionsOf(database.file()).size(), 2000);
    }

    void findProgress_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stopped at its first report") << true;
        QTest::newRow("left to the end") << false;
    }

    // A search through rows not read yet tells how far it has come of the whole, and stops when
    // told to, with no row placed.
    void findProgress()
    {
        QFETCH(bool, stop);
        test::TempDatabase database(runOfQuestions("1", 20000));
        PhraseDocument document(database.file(), 10);
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        QList<qint64> told;
        // The search starts from -1, before the first row. A wrong total makes the callback stop
        // it, which the comparison of the row below would show.
        const int row = pergs.find(QStringLiteral("p19998"), -1, [&](qint64 done, qint64 total) {
            told.append(done);
            return !stop && total == 20000;
        });
        QVERIFY(!told.isEmpty());
        QVERIFY(std::is_sorted(told.begin(), told.end()));
        QCOMPARE(row, stop ? -1 : 19998);
        // Stopped, the list stays at the page of 10 it opened with. Otherwise it has been read up
        // to the match, row 19998, and not to the end of the 20000.
        QCOMPARE(pergs.rowCount(), stop ? 10 : 19999);
        if (!stop)
            QCOMPARE(pergs.phrase(19998), QStringLiteral("p19998"));
    }

    void lengths_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<int>("length");
        QTest::newRow("plain letters") << "Quem sou eu?" << 12;
        QTest::newRow("accents are one letter each") << "Você já é você?" << 15;
        // The length counts characters: six letters, a space, the emoji and the mark make 9,
        // though the QString has 10 units.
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
        // The header counts from 1, as messages about a question do.
        QCOMPARE(pergs.headerData(0, Qt::Vertical).toInt(), 1);
        // The answers have no length column: only a question's length limits the hidden answer.
        QCOMPARE(document.model(PhraseTable::Resps).columnCount(), 1);
    }

    // A large list opens with one page read, and a move and a save touch only the rows they change;
    // the file's check before the save is not cut short by its size.
    void largeListsReadAPageAtATime()
    {
        // Each phrase holds its own rowid and 80 zeros, from the hex of 40 zero bytes. The number
        // lets the query below find rows that moved, and the zeros give the file its size.
        test::TempDatabase database(QStringLiteral(
            "DELETE FROM Pergs; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
            "INSERT INTO Pergs(rowid, Perg) SELECT i, 'Pergunta ' || i || ' ' || hex(zeroblob(40)) FROM n;"));
        PhraseDocument document(database.file(), 100);
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        QCOMPARE(pergs.rowCount(), 100);
        QVERIFY(pergs.canFetchMore({}));
        // The total is known although 100 rows have been read.
        QCOMPARE(pergs.totalCount(), 400000);
        QVERIFY(document.move(pergs, {0}, 1));
        QCOMPARE(document.save(), std::nullopt);
        // Cuts each phrase before its zeros and compares the number in it with the rowid. The
        // first " 0" is where the zeros begin, because no number starts with 0.
        const QStringList changed = test::columnOf(
            database.file(), QStringLiteral("SELECT rowid FROM Pergs WHERE substr(Perg, 1, instr(Perg, ' 0') - 1) <> "
                                            "'Pergunta ' || rowid ORDER BY rowid"));
        // The second row goes before the first, to a free rowid; every other row stays where it was.
        QCOMPARE(changed, (QStringList{"0"}));
        QCOMPARE(test::columnOf(database.file(), QStringLiteral("SELECT count(*) FROM Pergs")), QStringList{"400000"});
        // The save must not have read the rest of the list into the model either.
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
        // Moves the cursor from "um" to "dois", which is the row that the editor removes below.
        store::advanceWithWrap(rsPergs);
        QCOMPARE(rsPergs.field("Perg").toText(), std::optional<std::string>("dois"));

        PhraseDocument document(database.file(), 2);
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        document.remove(pergs, {1});
        document.insertAfter(pergs, -1, {"zero"});
        QCOMPARE(document.save(), std::nullopt);

        // The saved list is zero, um, três, quatro, cinco. From the place where "dois" was, the
        // cursor goes on to "três", reaches the end after "cinco" and wraps to "zero"; six steps
        // bring it to "três" again.
        QStringList spelled;
        for (int i = 0; i < 6; ++i) {
            store::advanceWithWrap(rsPergs);
            spelled.append(QString::fromStdString(rsPergs.field("Perg").toText().value_or("<null>")));
        }
        QCOMPARE(spelled, (QStringList{"três", "quatro", "cinco", "zero", "um", "três"}));
    }

    // Rows damaged past what opening reads stop the reading where they lie; the rows read stay,
    // and nothing is written to the damaged file.
    void damagedRowsAreNeitherReadNorWritten_data()
    {
        QTest::addColumn<bool>("toTheEnd");
        QTest::newRow("read a page at a time") << false;
        QTest::newRow("read to the end at once") << true;
    }

    void damagedRowsAreNeitherReadNorWritten()
    {
        QFETCH(bool, toTheEnd);
        test::TempDatabase database(test::ManyQuestions);
        test::damageLastPage(database.file());
        // Taken after the damage was done, as this is the state that must not change.
        const QByteArray damaged = database.bytes();
        PhraseDocument document(database.file(), 10);
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        // Connected before any reading beyond the first page, so that no report of the damage is
        // missed.
        QSignalSpy refused(&pergs, &PhraseModel::refused);
        QTemporaryDir dir;
        if (toTheEnd) {
            // The rows' places are read at once; their phrases, and the damage, as they are wanted.
            pergs.readToEnd();
            QCOMPARE(pergs.rowCount(), 3000);
            QVERIFY(document.exportTo(pergs, dir.filePath(QStringLiteral("todas.txt"))));
            // Waited for in the event loop, as the signal need not have come by the time the
            // export returns.
            QTRY_COMPARE(refused.size(), 1);
        }
        // Ends only if canFetchMore() turns false once the damage is met; a model that kept
        // offering more rows would hang here.
        while (pergs.canFetchMore({}))
            pergs.fetchMore({});
        // The damage is told once, however often the rows behind it are asked for.
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused[0][0].value<editor::Message>(), pergs.damage());
        // The engine's own words on the damage it met stay apart from what the list tells.
        if (!toTheEnd)
            QVERIFY2(!pergs.damage().details.isEmpty() && !pergs.damage().text.contains(pergs.damage().details),
                     qPrintable(pergs.damage().text));
        // Read by pages, the list stops before the damaged rows, so it is shorter than 3000; read
        // to the end, it already knows the places of all of them.
        QVERIFY2(pergs.rowCount() >= 10 && (toTheEnd || pergs.rowCount() < 3000),
                 qPrintable(QString::number(pergs.rowCount())));
        QCOMPARE(pergs.phrase(9), QStringLiteral("Pergunta 10 ") + QString(100, QLatin1Char('0')));

        // Rows that could be read can still be moved. It is the save that refuses, and the edit
        // stays in the history.
        QVERIFY(document.move(pergs, {0}, 1));
        const auto saving = document.save();
        QVERIFY(saving && saving->text.startsWith(QStringLiteral("Nada foi salvo: ")));
        QCOMPARE(saving->details, pergs.damage().details);
        QVERIFY(document.exportTo(pergs, dir.filePath(QStringLiteral("perguntas.txt"))));
        QCOMPARE(database.bytes(), damaged);
        QVERIFY(!document.undoStack().isClean());
    }

    // Files crafted to make the editor run what they hold, or work without end: refused as the
    // oracle refuses them, or saved with nothing of theirs run, or refused at the save; promptly,
    // and a refused file stays as it was.
    void untrustedFiles_data()
    {
        // "refusedOpening" is a part of the message when the file must not open at all, and the
        // edit is then left empty. Otherwise the edit is made and saved, and "refusedSave" is
        // empty when that has to succeed.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("refusedOpening");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("refusedSave");

        // The recursion has no end condition, so a query that reads it through would not finish.
        const QString endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ";
        // The hex of 100,000,000 zero bytes is a text of 200,000,000 characters, so whoever
        // evaluates this has much work and memory to spend.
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
        // The entry is put into the schema table directly, because CREATE VIRTUAL TABLE would fail
        // for a module that is not there.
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
        // The length is in the first question here, which stops the opening. A later row shows the
        // same length in the third question, where the file opens.
        QTest::newRow("an oversized first question")
            << "UPDATE Pergs SET Perg = printf('%.*c', 1000000, 'x') WHERE rowid = 1;" << false << "passa do limite"
            << ""
            << "";
        // The save has to succeed with the answers all there, which they would not be had the
        // trigger run.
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
        // The closing bracket in the stored CREATE statement is replaced so that one more column,
        // with this default, stands before it.
        QTest::newRow("a default with an expensive expression")
            << "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, ')', ', pesado DEFAULT (" +
                   expensive + "))') WHERE name = 'Pergs';"
            << false << ""
            << "insert"
            << "passa do limite";
        QTest::newRow("a stored generated column with an expensive expression")
            << "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, ')', ', pesado INT AS (" +
                   expensive + ") STORED)') WHERE name = 'Pergs';"
            << false << "não é uma tabela de frases comum"
            << ""
            << "";
        QTest::newRow("a schema of 90,000 views")
            << "PRAGMA writable_schema = ON; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
               "90000) INSERT INTO sqlite_master SELECT 'view', 'v' || i, 'v' || i, 0, 'CREATE VIEW v' || i || "
               "' AS SELECT * FROM Pergs' FROM n;"
            << false << "esquema grande demais"
            << ""
            << "";
        QTest::newRow("a partial index with a function on Resps")
            << "CREATE INDEX parcial ON Resps(Resp) WHERE Resp IS NOT NULL; PRAGMA writable_schema = ON; "
               "UPDATE sqlite_master SET sql = replace(sql, 'Resp IS NOT NULL', '" +
                   expensive + " > 0') WHERE name = 'parcial';"
            << false << "não é uma tabela de frases comum"
            << ""
            << "";
        // The check belongs to the column that the editor writes, so the file opens and the
        // trouble comes at the save, which has to be broken off.
        QTest::newRow("a check on Pergs that builds 200 MB") << "PRAGMA writable_schema = ON; UPDATE sqlite_master SET "
                                                                "sql = replace(sql, 'Perg TEXT', 'Perg TEXT CHECK (" +
                                                                    expensive + " > 0)') WHERE name = 'Pergs';"
                                                             << false << ""
                                                             << "edit"
                                                             << "interrompida por dar trabalho demais";
        QTest::newRow("a missing collation in an index on Pergs")
            << "CREATE INDEX ordem ON Pergs(Perg COLLATE NOCASE); PRAGMA writable_schema = ON; "
               "UPDATE sqlite_master SET sql = replace(sql, 'NOCASE', 'nenhuma') WHERE name = 'ordem';"
            << false << ""
            << "edit"
            << "falta a ordenação (collation) nenhuma";
        // The editor does not write the long row, so an edit to another question is saved as
        // usual.
        QTest::newRow("an oversized question that the first page reaches, left where it is")
            << "UPDATE Pergs SET Perg = printf('%.*c', 1000000, 'x') WHERE rowid = 3;" << false << ""
            << "edit"
            << "";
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
        // Read once the damage, where there is any, is in the file, since a refusal must leave
        // that state.
        const QByteArray before = database.bytes();
        QElapsedTimer took;
        // Times opening, edit and save together, along with the reads between them, against the
        // limit checked at the end.
        took.start();
        std::unique_ptr<PhraseDocument> document;
        try {
            // A file that is refused makes the constructor throw, so the pointer stays null; the
            // comparison after the handler holds the two outcomes against what the row expects.
            document = std::make_unique<PhraseDocument>(file);
        } catch (const store::StoreError& error) {
            const QString message = QString::fromStdString(error.what());
            QVERIFY2(!refusedOpening.isEmpty(), qPrintable(message));
            // The message must name the file the way the platform writes paths, so it can be found
            // from the message.
            QVERIFY2(message.contains(refusedOpening) && message.contains(QDir::toNativeSeparators(file)),
                     qPrintable(message));
        }
        QCOMPARE(document == nullptr, !refusedOpening.isEmpty());
        if (document) {
            // Read by SQL before the edit, to be able to tell what the save added or lost.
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
                // Shows that nothing in the file, such as the trigger on updates, touched the
                // other table during the save.
                QCOMPARE(answersOf(file), answers);
            } else {
                QVERIFY(answer);
                QVERIFY2(answer->text.contains(refusedSave) && answer->text.contains(QDir::toNativeSeparators(file)),
                         qPrintable(answer->text));
                QVERIFY(!document->undoStack().isClean());
            }
        }
        if (!refusedOpening.isEmpty() || !refusedSave.isEmpty())
            QCOMPARE(database.bytes(), before);
        // Covers the files whose queries have no end as well: they have to be turned away or
        // broken off, not waited for.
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
                                          << "o arquivo só pode ser lido, não gravado.";
        QTest::newRow("a file whose header asks a newer engine to write it")
            << QString() << "newer format"
            << "o formato do arquivo é mais novo do que o Kivo sabe gravar";
    }

    // A save that cannot be made says why, leaves the file as it was and keeps the edits.
    void refusals()
    {
        QFETCH(QString, edit);
        QFETCH(QString, refusal);
        test::TempDatabase database;
        const QString file = database.file();
        // Byte 18 of an SQLite header is the version needed to write the file. With a value above
        // 2 the engine may still read it but not write.
        if (edit == QLatin1String("newer format"))
            test::writeAt(file, 18, QByteArray(1, '\x03'));
        const QByteArray before = database.bytes();
        const bool readOnly = edit == QLatin1String("read-only");
        if (readOnly) {
            QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            // The folder is closed to other users for writing as well, so none of them could put a
            // new file beside this one or in its place.
            QFile::setPermissions(database.dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                      QFile::ExeOther);
            if (test::writableByAnotherUser(file))
                QSKIP("Nothing here keeps the file read-only: wine holds Windows' read-only attribute as the "
                      "file's mode bits, which root writes through.");
            // Opened as a user without the right to write, because root is not held back by the
            // file's mode. The switch lasts only for the opening, after which the test goes on as
            // itself.
            test::actAsAnotherUser(true);
        }
        PhraseDocument document(file);
        if (readOnly)
            test::actAsAnotherUser(false);
        for (PhraseTable table : {PhraseTable::Pergs, PhraseTable::Resps}) {
            PhraseModel& model = document.model(table);
            // Each table loses at least its first row, so there is an edit to keep in each case;
            // the table named by the case loses all its rows.
            const bool all = edit == (table == PhraseTable::Pergs ? "remove questions" : "remove answers");
            QList<int> rows;
            for (int row = 0; row < (all ? model.rowCount() : 1); ++row)
                rows.append(row);
            document.remove(model, rows);
        }
        const int questionsLeft = document.model(PhraseTable::Pergs).rowCount();

        const bool locked = edit == QLatin1String("lock");
        sqlite3* holder = nullptr;
        // A second connection holds the file exclusively, as another program in the middle of
        // writing would.
        if (locked) {
            sqlite3_open(file.toUtf8().constData(), &holder);
            QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        const auto answer = document.save();
        // Let go before the checks, since the last part of the test saves the same edits again and
        // needs the file free.
        if (holder) {
            sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(holder);
        }
        QVERIFY(answer);
        QVERIFY2(answer->text.contains(refusal), qPrintable(answer->text));
        QVERIFY(answer->text.contains(QDir::toNativeSeparators(file)));
        QCOMPARE(database.bytes(), before);
        QVERIFY(!document.undoStack().isClean());
        // The refused save must not have brought rows back or dropped more of them from the list.
        QCOMPARE(document.model(PhraseTable::Pergs).rowCount(), questionsLeft);
        if (locked) {
            // Once the other program lets go, the same edits are saved.
            QCOMPARE(document.save(), std::nullopt);
            QCOMPARE(questionsOf(file).size(), questionsLeft);
        }
    }

    void aPhraseTooLongToRead_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("toTheEnd");
        QTest::newRow("past the phrase limit, read a page at a time") << 100000 << false;
        QTest::newRow("past the phrase limit, after Ctrl+End") << 100000 << true;
        QTest::newRow("past what the engine loads, after Ctrl+End") << 1000000 << true;
    }

    // A phrase too long to read shows in its place as such, cannot be edited or exported, keeps its
    // bytes through the saves of the others, and goes when removed.
    void aPhraseTooLongToRead()
    {
        QFETCH(int, bytes);
        QFETCH(bool, toTheEnd);
        test::TempDatabase database(
            questions(Five) +
            QStringLiteral("UPDATE Pergs SET Perg = printf('%.*c', %1, 'x') WHERE rowid = 4;").arg(bytes));
        const QString file = database.file();
        const QStringList stored = storedQuestions(file);
        PhraseDocument document(file, 2);
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        if (toTheEnd)
            pergs.readToEnd();
        // After "end" there should be nothing left to fetch; without it, this brings in the rows
        // after the first two, page by page.
        while (pergs.canFetchMore({}))
            pergs.fetchMore({});
        QCOMPARE(pergs.rowCount(), 5);
        // Moving the last row up reads both rows it swaps.
        QVERIFY(document.move(pergs, {4}, -1));
        QCOMPARE(pergs.phrase(3), QStringLiteral("cinco"));
        QVERIFY(pergs.isTooLong(4));
        QVERIFY(pergs.data(pergs.index(4, 0)).toString().startsWith(QStringLiteral("(frase longa demais")));
        // An invalid QVariant, so the length column stays blank instead of showing a number for a
        // phrase that was not read.
        QCOMPARE(pergs.data(pergs.index(4, PhraseModel::LengthColumn)), QVariant());
        QVERIFY(!(pergs.flags(pergs.index(4, 0)) & Qt::ItemIsEditable));
        QVERIFY(!pergs.setData(pergs.index(4, 0), QStringLiteral("curta")));
        // A phrase that is too long is no damage: the rows around it are read and the list can be
        // saved.
        QVERIFY(pergs.damage().isEmpty());
        QCOMPARE(pergs.readCount(), 5);
        QTemporaryDir dir;
        const auto exported = document.exportTo(pergs, dir.filePath(QStringLiteral("perguntas.txt")));
        // The long phrase was fourth and is fifth since the move; the message counts from 1 in the
        // order shown.
        QVERIFY(exported && exported->text.startsWith(QStringLiteral("A pergunta 5 é longa demais")));
        // The refusal leaves no file with the four phrases before it.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("perguntas.txt"))));

        QCOMPARE(document.save(), std::nullopt);
        // The last two rows have changed places, each with the type and bytes it had.
        QCOMPARE(storedQuestions(file), (QStringList{stored[0], stored[1], stored[2], stored[4], stored[3]}));
        document.remove(pergs, {4});
        QCOMPARE(document.save(), std::nullopt);
        QCOMPARE(storedQuestions(file), (QStringList{stored[0], stored[1], stored[2], stored[4]}));
    }

    void longPhrases()
    {
        test::TempDatabase database;
        PhraseDocument document(database.file());
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        QSignalSpy refused(&pergs, &PhraseModel::refused);
        const QString longest(static_cast<int>(store::MaxPhraseBytes), QLatin1Char('a'));
        // Exactly at the limit, which is still accepted.
        QVERIFY(pergs.setData(pergs.index(0, 0), longest));
        // Two bytes each in UTF-8: half as many letters reach the limit.
        QVERIFY(
            !pergs.setData(pergs.index(1, 0), QString(static_cast<int>(store::MaxPhraseBytes) / 2 + 1, QChar(0xe9))));
        QCOMPARE(refused.size(), 1);
        QVERIFY(refused[0][0].value<editor::Message>().text.contains(QStringLiteral("longa demais")));
        QCOMPARE(pergs.phrase(0), longest);

        QTemporaryDir dir;
        const QString path = writeText(dir, "curta\n" + QByteArray(static_cast<int>(store::MaxPhraseBytes) + 1, 'b'));
        const int rows = pergs.rowCount();
        const auto answer = document.importAfter(pergs, 0, path).refusal;
        QVERIFY(answer && answer->startsWith(QStringLiteral("Linha 2 de")));
        // The good first line must not have been added either: an import goes in whole or not at
        // all.
        QCOMPARE(pergs.rowCount(), rows);
        QCOMPARE(document.save(), std::nullopt);
        QCOMPARE(questionsOf(database.file()).first(), longest);
    }

    // The text files of Windows' programs and of Linux's, each read in its encoding, whatever its
    // line ends; what none of them reads is refused at its line with how to mend the file.
    void importEncodings_data()
    {
        // With phrases given, "readAs" is the name of the encoding. With none it holds the pieces,
        // parted by "|", that the refusal has to contain.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("phrases");
        QTest::addColumn<QString>("readAs");
        // The dash, the curly quotes and the euro sign lie between 80 and 9F in Windows-1252,
        // where Latin-1 has control codes, so reading the file as Latin-1 would not pass.
        const QStringList accents{QStringLiteral("Você já foi à Ásia?"), QStringLiteral("Ação – “sim” €")};
        const QString text = accents.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        auto utf16 = [&](QSysInfo::Endian order) {
            // The byte order mark FF FE or FE FF comes first, then each unit with its bytes in the
            // same order.
            QByteArray bytes = order == QSysInfo::LittleEndian ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff");
            for (const QChar c : text) {
                const char high = char(c.unicode() >> 8);
                const char low = char(c.unicode() & 0xff);
                bytes += order == QSysInfo::LittleEndian ? QByteArray{&low, 1} + QByteArray{&high, 1}
                                                         : QByteArray{&high, 1} + QByteArray{&low, 1};
            }
            return bytes;
        };
        QTest::newRow("UTF-8 with Linux's line ends") << accents.join(QLatin1Char('\n')).toUtf8() << accents << "UTF-8";
        QTest::newRow("UTF-8 with its mark") << "\xef\xbb\xbf" + text.toUtf8() << accents << "UTF-8";
        QTest::newRow("Notepad's Unicode, little-endian") << utf16(QSysInfo::LittleEndian) << accents << "UTF-16";
        QTest::newRow("UTF-16, big-endian") << utf16(QSysInfo::BigEndian) << accents << "UTF-16";
        // The first line would read the same in UTF-8, so the encoding cannot be settled by the
        // start of the file alone.
        QTest::newRow("Windows-1252, ASCII lines first")
            << QByteArray("Oi?\r\nVoc\xea j\xe1 foi \xe0 \xc1sia?\r\nA\xe7\xe3o \x96 \x93sim\x94 \x80\r\n")
            << QStringList{QStringLiteral("Oi?")} + accents << "Windows-1252";
        QTest::newRow("a file of ASCII alone")
            << QByteArray("Oi?\nTudo bem?\n") << QStringList{QStringLiteral("Oi?"), QStringLiteral("Tudo bem?")}
            << "UTF-8";

        const QString mend = QStringLiteral("Salve-o como texto em UTF-8");
        QTest::newRow("UTF-16 without its mark")
            << utf16(QSysInfo::LittleEndian).mid(2) << QStringList{} << "Linha 1 de|UTF-16 sem a marca|" + mend;
        // The length is given because a QByteArray made from a plain literal would end at the NUL.
        // The 15 bytes include both line ends.
        QTest::newRow("a NUL inside UTF-8")
            << QByteArray("Oi?\nTudo\0 bem?\n", 15) << QStringList{} << "Linha 2 de|caractere nulo|" + mend;
        // Byte EA followed by 81 is not UTF-8, and 81 is not assigned in Windows-1252, so neither
        // reading is left.
        QTest::newRow("bytes that Windows-1252 has no letter for")
            << QByteArray("Voc\xea\x81\n") << QStringList{} << "Linha 1 de|não é Windows-1252 válido|" + mend;
        // C3 AA is the letter in UTF-8 and EA the same one in Windows-1252. The first line settles
        // on UTF-8, which the second then breaks.
        QTest::newRow("UTF-8 and Windows-1252 in one file")
            << QByteArray("Voc\xc3\xaa\nVoc\xea\n") << QStringList{} << "Linha 2 de|mistura UTF-8|" + mend;
        // Without its last byte the file ends halfway through the newline of the second line.
        QTest::newRow("UTF-16 cut inside a letter")
            << utf16(QSysInfo::LittleEndian).chopped(1) << QStringList{} << "Linha 2 de|não é UTF-16 válido|" + mend;
        QTest::newRow("only blank lines") << QByteArray("\n   \n\t\n") << QStringList{} << "não tem nenhuma frase";
        QTest::newRow("a line of 16 MiB, refused before it is read")
            << "Primeira\n" + QByteArray(16 << 20, 'x') + "\nÚltima\n"
            << QStringList{} << "Linha 2 de";
        QTest::newRow("a line of 16 MiB in UTF-16, refused before it is read")
            << utf16(QSysInfo::LittleEndian) + QByteArray(16 << 20, 'x') << QStringList{} << "Linha 3 de";
    }

    void importEncodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, phrases);
        QFETCH(QString, readAs);
        test::TempDatabase database;
        PhraseDocument document(database.file());
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        const QString first = pergs.phrase(0);
        QTemporaryDir dir;
        qint64 furthest = 0;
        // Remembers how far the import says it has come, to show below that a hopeless line is not
        // read through.
        const auto imported = document.importAfter(pergs, 0, writeText(dir, bytes), [&furthest](qint64 done, qint64) {
            furthest = done;
            return true;
        });
        if (phrases.isEmpty()) {
            QVERIFY(imported.refusal);
            for (const QString& words : readAs.split(QLatin1Char('|'), Qt::SkipEmptyParts))
                QVERIFY2(imported.refusal->contains(words), qPrintable(*imported.refusal));
            QVERIFY(imported.refusal->contains(QDir::toNativeSeparators(dir.path())));
            // Nothing was pushed on the history, so a refused import cannot be undone by mistake
            // either.
            QCOMPARE(document.undoStack().count(), 0);
            // Less than 1 MiB may have been read, though the line in question can be 16 MiB long.
            QVERIFY2(furthest < 1 << 20, qPrintable(QString::number(furthest)));
            return;
        }
        QVERIFY2(!imported.refusal, qPrintable(imported.refusal.value_or(QString())));
        QCOMPARE(imported.phrases, phrases.size());
        QCOMPARE(encodingName(imported.encoding), readAs);
        QStringList read;
        // The phrases were imported after row 0, so they start at row 1 and the old first question
        // stays above them.
        for (int row = 1; row <= phrases.size(); ++row)
            read << pergs.phrase(row);
        QCOMPARE(read, phrases);
        QCOMPARE(pergs.phrase(0), first);
    }

    // An import stopped on its way leaves the list as it was; one left to run tells its progress to
    // the whole of the file.
    void importProgress_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stopped") << true;
        QTest::newRow("to the end") << false;
    }

    void importProgress()
    {
        QFETCH(bool, stop);
        test::TempDatabase database;
        PhraseDocument document(database.file());
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        const int rows = pergs.rowCount();
        QTemporaryDir dir;
        // Each line has 28 bytes, as "ê" takes two, which makes 2,800,000 bytes and time for
        // several progress reports.
        const QByteArray text = QByteArray("Você acredita em destino?\r\n").repeated(100000);
        qint64 last = 0;
        qint64 whole = 0;
        bool onward = true;
        const auto answer = document.importAfter(pergs, 0, writeText(dir, text), [&](qint64 done, qint64 total) {
            // Stays true only while each report is beyond the one before, so a repeated or falling
            // number fails the test.
            onward = onward && done > last;
            last = done;
            whole = total;
            return !stop;
        });
        QVERIFY(onward);
        // Stopping is the user's own choice and gives no refusal, unlike a file that cannot be
        // read.
        QCOMPARE(answer.refusal, std::nullopt);
        QCOMPARE(whole, text.size());
        QCOMPARE(pergs.rowCount(), stop ? rows : rows + 100000);
        // The 100,000 phrases are one step of the history, and a stopped import is none.
        QCOMPARE(document.undoStack().count(), stop ? 0 : 1);
        if (!stop) {
            // The last report has to come within the final 128 KiB of the file, so the bar does
            // not end far from full.
            QVERIFY(last > text.size() - (1 << 17));
            QCOMPARE(pergs.phrase(1), QStringLiteral("Você acredita em destino?"));
        }
    }

    void saveAs_data()
    {
        // Steps made before the copy. They have to cancel out, because each row of this table is
        // compared with the same expected list.
        QTest::addColumn<QStringList>("first");
        QTest::newRow("with rows not read yet") << QStringList{};
        QTest::newRow("after Ctrl+End, with rows never shown") << QStringList{"end"};
        QTest::newRow("after a save in place that moved the stored values")
            << QStringList{"insert -1 novo", "save", "remove 0"};
        QTest::newRow("after Ctrl+End, a move over rows never shown and a save")
            << QStringList{"end", "down 3", "save", "up 4"};
    }

    // "Salvar como..." writes a new phrase file: the rows as they stand, those not edited byte for
    // byte as stored (whatever they hold), the rows not read yet as well, and the file's look.
    void saveAs()
    {
        QFETCH(QStringList, first);
        // The first question has a byte that is not UTF-8, and a BLOB and a Null follow among
        // plain texts. The rowids have gaps and start below zero, and the look is changed so that
        // a copy made with default values would be noticed.
        test::TempDatabase database(QStringLiteral(
            "DELETE FROM Pergs; INSERT INTO Pergs(rowid, Perg) VALUES (-5, CAST(X'566F63EA3F' AS TEXT)), "
            "(7, X'00FF00'), (8, 'três'), (9, NULL), (20, 'cinco'), (21, 'seis');"
            "UPDATE Config SET lbl1caption = 'Pergunte!', txtCor = 255, Txtitalic = 1;"));
        const QString file = database.file();
        PhraseDocument document(file, 3);
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        QTemporaryDir elsewhere;
        // Whatever went before leaves the same rows in the same order.
        for (const QString& step : first) {
            if (step == QLatin1String("save"))
                QCOMPARE(document.save(), std::nullopt);
            else
                applyStep(document, pergs, step, elsewhere);
        }
        // Read after the first steps, some of which save in place; from here on the old file must
        // not change.
        const QByteArray before = database.bytes();
        // The edits give the BLOB, "Voc", TRÊS, then the rows not touched, and "zero" on top of
        // them all.
        QVERIFY(document.move(pergs, {0}, 1));
        QVERIFY(pergs.setData(pergs.index(2, 0), QStringLiteral("TRÊS")));
        document.insertAfter(pergs, -1, {QStringLiteral("zero")});
        const QString copy = elsewhere.filePath(QStringLiteral("Nova.mdb"));
        QCOMPARE(document.saveAs(copy).message, QString());

        QCOMPARE(test::columnOf(copy, QStringLiteral("SELECT quote(Perg) FROM Pergs ORDER BY rowid")),
                 (QStringList{"'zero'", "X'00FF00'", "'Voc\xea?'", "'TRÊS'", "NULL", "'cinco'", "'seis'"}));
        // As a QString one invalid UTF-8 byte looks like another, so the comparison above cannot
        // tell which one was written; the hex can.
        QCOMPARE(test::columnOf(copy, QStringLiteral("SELECT hex(Perg) FROM Pergs WHERE typeof(Perg) = 'text' AND "
                                                     "Perg LIKE 'Voc%'")),
                 QStringList{"566F63EA3F"});
        QCOMPARE(answersOf(copy), answersOf(file));
        const QString look = QStringLiteral("SELECT quote(lbl1font) || quote(lbl1caption) || quote(lbl1cor) || "
                                            "quote(txtFont) || quote(txtCor) || quote(cmdCaption) || "
                                            "quote(lbl1sublinhado) || quote(lbl1bold) || quote(lbl1italic) || "
                                            "quote(txtbold) || quote(Txtitalic) FROM Config");
        QCOMPARE(test::columnOf(copy, look), test::columnOf(file, look));
        QCOMPARE(test::columnOf(copy, QStringLiteral("SELECT count(*) FROM Config")), QStringList{"1"});
        QCOMPARE(database.bytes(), before);
        // The copy is a phrase file like any other.
        {
            // Opened in a scope of its own, so that this second document is closed before the
            // editor saves into the copy again.
            PhraseDocument reopened(copy);
            QCOMPARE(reopened.model(PhraseTable::Pergs).phrase(0), QStringLiteral("zero"));
        }
        // The editor goes on with the copy, its history kept: an edit undone comes back into the copy
        // as it was stored, and the file of before stays as it was.
        QCOMPARE(document.file(), copy);
        QVERIFY(document.undoStack().isClean());
        QVERIFY(document.undoStack().canUndo());
        // The two undos take back "zero" and the edit to TRÊS. The move stays, so the BLOB is
        // still ahead of "Voc".
        document.undoStack().undo();
        document.undoStack().undo();
        QCOMPARE(document.save(), std::nullopt);
        QCOMPARE(test::columnOf(copy, QStringLiteral("SELECT quote(Perg) FROM Pergs ORDER BY rowid")),
                 (QStringList{"X'00FF00'", "'Voc\xea?'", "'três'", "NULL", "'cinco'", "'seis'"}));
        QCOMPARE(database.bytes(), before);
    }

    void saveAsRefusals_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no question left") << "remove questions"
                                          << "a lista de perguntas está vazia";
        QTest::newRow("a folder that is not there") << "nowhere"
                                                    << "Não foi possível criar o arquivo";
        QTest::newRow("a question without a word") << "blank"
                                                   << "A pergunta 1 está em branco";
    }

    // A copy that cannot be made leaves nothing behind, not even in part.
    void saveAsRefusals()
    {
        QFETCH(QString, edit);
        QFETCH(QString, refusal);
        test::TempDatabase database;
        PhraseDocument document(database.file());
        PhraseModel& pergs = document.model(PhraseTable::Pergs);
        if (edit == QLatin1String("remove questions")) {
            QList<int> rows;
            for (int row = 0; row < pergs.rowCount(); ++row)
                rows.append(row);
            document.remove(pergs, rows);
        } else if (edit == QLatin1String("blank"))
            document.insertAfter(pergs, -1, {QStringLiteral("  ")});
        else
            QVERIFY(document.move(pergs, {0}, 1));
        QTemporaryDir elsewhere;
        // The folders in the first name do not exist, so the copy cannot even be begun.
        const QString copy = elsewhere.filePath(edit == QLatin1String("nowhere") ? "não/há/Nova.mdb" : "Nova.mdb");
        const auto answer = document.saveAs(copy);
        QCOMPARE(answer.kind, PhraseDocument::SaveOutcome::Kind::Refused);
        QVERIFY2(answer.message.contains(refusal), qPrintable(answer.message));
        // The file the person named, never the one made beside it on the way.
        QVERIFY2(!answer.message.contains(QStringLiteral(".Nova.mdb-")), qPrintable(answer.message));
        // Looks for folders and hidden files as well, so a temporary file left on the way or a
        // folder made for the copy would be found.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        // Each case edits the list before the copy, the one with the missing folder by a move, so
        // a history still marked as changed shows that the refusal did not count as a save.
        QVERIFY(!document.undoStack().isClean());
    }
};

// Provides main(), with the application object that the models and the event loop waits need. The
// include after it brings in the code that moc generates, as the class with Q_OBJECT is declared
// in this source and not in a header.
QTEST_MAIN(TestPhraseModel)
#include "test_phrase_model.moc"
