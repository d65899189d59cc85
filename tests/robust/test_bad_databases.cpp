// The program started on damaged and crafted phrase databases, the way its main() starts it: either
// a clear message and a non-zero status before any window shows, or a tolerant reading that lets
// the show go on, telling what it found. Every message comes within 2 seconds; nothing stored in a
// file runs; the file's bytes never change, except through a save that succeeds and changes only
// the Config row; the folder never grows.
#include "shell/Application.h"
#include "shell/Colors.h"
#include "support/StrangerFiles.h"
#include "support/TestSupport.h"
#include "windows/credits/frmAbout.h"
#include "windows/oracle/Form1.h"
#include "windows/wizard/FrmConfig.h"
#include "windows/wizard/Frmcarrega.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace kivo;
using kivo::test::Program;

namespace {

// Caption expected on the question label when the Config row holds Null for it; the Null text
// field row compares against this string.
const QString Prompt = QStringLiteral("Faça aqui a sua Pergunta...");
const QString FirstQuestion = QStringLiteral("Qual é o nome da pessoa que está sentada ao meu lado?");
// How long a user may wait for any message about a bad file.
constexpr int PromptlyMs = 2000;

// Root writes through any file mode. Without CAP_DAC_OVERRIDE in its effective set, the thread
// that runs the program meets the file's mode as any other user does; the set comes back after.
class FileModesApply {
public:
    // Reads the thread's capability sets and installs a copy with one effective bit cleared. The
    // permitted set is left alone, which is what lets the destructor raise the bit again. If
    // either call fails, dropped stays false and nothing is restored later.
    FileModesApply()
    {
        if (syscall(SYS_capget, &header, saved) != 0)
            return;
        // Version 3 of the interface splits each 64-bit set over two 32-bit elements, so both go
        // back to the kernel. The bit for CAP_DAC_OVERRIDE lies in the first one.
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        dropped = syscall(SYS_capset, &header, reduced) == 0;
    }
    ~FileModesApply()
    {
        // Restores only what was really taken away. After a failed capget, saved holds zeros, and
        // writing those would strip the thread of its capabilities.
        if (dropped)
            syscall(SYS_capset, &header, saved);
    }

private:
    // Process id 0 means the calling thread, so threads that are already running keep their own
    // sets.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool dropped = false;
};

// A program over a database that a row damages, and the sqlite3 tool when a row has it hold the
// file.
struct Damaged {
    // Declared first and so destroyed last: the database's folder is still there while the
    // destructor body restores permissions and the sqlite3 process is wound up.
    Program program;
    // Stays in state NotRunning for the rows that start no tool, and the destructor leaves early
    // on that.
    QProcess holder;
    // Filled by a damage after it has changed the permissions, and held while the program runs, so
    // that the program meets the mode bits.
    std::optional<FileModesApply> fileModes;
    // A folder made read-only, made writable again so that it can be removed.
    bool folderLocked = false;
    // Started just before the program runs, after the damage is done, so slow preparation does not
    // count against the time limit.
    QElapsedTimer sinceStart;
    // What the folder held when the first message was shown.
    std::optional<QMap<QString, QByteArray>> whenTold;
    // A damage may start the program from another working folder.
    const QString working = QDir::currentPath();

    // Undoes what a damage did to the process and the folder before the members go: working
    // folder, capability, folder mode, then the tool.
    ~Damaged()
    {
        QDir::setCurrent(working);
        fileModes.reset();
        if (folderLocked)
            QFile::setPermissions(program.database.dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (holder.state() == QProcess::NotRunning)
            return;
        // Leaving the tool rolls its transaction back.
        holder.closeWriteChannel();
        // The tool ends when its input does. Waiting for it here means that its locks and its
        // journal are dealt with before the folder is removed.
        holder.waitForFinished();
    }

    QString file() const { return program.database.file(); }
    Form1* oracle() { return program.form<Form1>(Form1::Name); }
};

using Damage = std::function<void(Damaged&)>;
using Check = std::function<void(Damaged&)>;

// The outside file beside the phrase file, then `craft`.
Damage besideAFile(const std::function<void(const test::TempDatabase&)>& craft)
{
    // A QVERIFY in this lambda returns from the lambda alone, so whoever runs a Damage has to ask
    // currentTestFailed afterwards. The outside file is closed before the crafting starts, so its
    // bytes are on disk by then.
    return [craft](Damaged& d) {
        QFile outside(QDir(d.program.database.dir()).filePath(test::OutsideFile));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write(test::OutsideBytes);
        outside.close();
        craft(d.program.database);
    };
}

Damage sql(const QString& statements)
{
    return [statements](Damaged& d) { d.program.database.exec(statements); };
}

Damage content(const QByteArray& bytes)
{
    // The QFile closes as the lambda ends, which flushes the bytes before the program opens the
    // path. Empty bytes leave a file of length zero, because Truncate has already dropped the old
    // content.
    return [bytes](Damaged& d) {
        QFile file(d.file());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
}

Damage cutTo(double fraction)
{
    // The new length is rounded down to whole bytes: a file of 20480 bytes cut to 0.5 keeps 10240,
    // and cut to 0.01 keeps 204, which is less than one page.
    return [fraction](Damaged& d) {
        QFile file(d.file());
        QVERIFY(file.resize(qint64(file.size() * fraction)));
    };
}

Damage both(const Damage& first, const Damage& second)
{
    // The second damage is skipped once the first has failed, since a failed QVERIFY inside the
    // first only leaves that function and control comes back here.
    return [first, second](Damaged& d) {
        first(d);
        if (!QTest::currentTestFailed())
            second(d);
    };
}

// Many entries written straight into the schema, `entry` being the row's columns for the number i.
Damage schemaOf(int count, const QString& entry)
{
    // Writing rows into sqlite_master avoids running thousands of CREATE statements. The entry
    // must give the table's five columns in order: type, name, tbl_name, rootpage and sql. The
    // count is put in before the entry, so the text of the entry is not searched for place
    // markers.
    return sql(QStringLiteral("PRAGMA writable_schema = ON; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                              "FROM n WHERE i < %1) INSERT INTO sqlite_master SELECT %2 FROM n;")
                   .arg(count)
                   .arg(entry));
}

// A table of `count` columns beside the others, or as many columns more in `table`.
Damage columns(int count, const QString& table = {})
{
    // Without a table, one CREATE is built: a count of 3 gives c1 TEXT, c2 TEXT, c3 TEXT. With a
    // table, there is one ALTER statement for each added column, named extra1, extra2 and so on.
    QString statements;
    for (int i = 1; i <= count; ++i)
        statements += table.isEmpty() ? QStringLiteral("%1c%2 TEXT").arg(i > 1 ? ", " : "").arg(i)
                                      : QStringLiteral("ALTER TABLE %1 ADD COLUMN extra%2 TEXT;").arg(table).arg(i);
    return sql(table.isEmpty() ? "CREATE TABLE extra (" + statements + ");" : statements);
}

// In place of the file, something that is not an ordinary file, made by `make` at the path.
Damage replacedBy(const std::function<bool(const QByteArray&)>& make)
{
    return [make](Damaged& d) {
        // The ordinary file has to go first, because mkdir, mkfifo and symlink all fail on a path
        // that exists.
        QVERIFY(QFile::remove(d.file()));
        QVERIFY(make(d.file().toUtf8()));
    };
}

// The sqlite3 tool, as a writer that crashes, is killed in the middle of a transaction that has
// written into the file already: a hot journal is left beside it.
Damage crashedWriter()
{
    return [](Damaged& d) {
        d.holder.start(QStringLiteral("sqlite3"), {d.file()});
        QVERIFY2(d.holder.waitForStarted(), "the sqlite3 tool is missing");
        // A cache of one page makes SQLite spill changed pages into the database file before any
        // commit, and it has to write the journal ahead of them. Without this, the insert could
        // stay in memory and the kill would leave the file untouched.
        d.holder.write("PRAGMA cache_size = 1; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                       "WHERE i < 2000) INSERT INTO Resps(Resp) SELECT printf('Resposta %d da metade', i) FROM n;\n"
                       "SELECT 'held';\n");
        QByteArray said;
        // The word may arrive split over two reads, so the output is gathered before it is
        // searched. Its arrival means that the tool has got past the insert; if the tool ends
        // early or stays silent, the wait fails and shows its error output.
        while (!said.contains("held")) {
            QVERIFY2(d.holder.waitForReadyRead(), d.holder.readAllStandardError().constData());
            said += d.holder.readAllStandardOutput();
        }
        // A kill gives the tool no chance to roll back. A normal exit would undo the transaction
        // and remove the journal.
        d.holder.kill();
        // Once the process is gone its locks are released, and the holder is NotRunning, so the
        // destructor of Damaged has nothing left to end.
        d.holder.waitForFinished();
        QVERIFY(QFile(d.file() + "-journal").size() > 0);
    };
}

// A folder the user may read but not write.
Damage readOnlyFolder()
{
    return [](Damaged& d) {
        QVERIFY(QFile::setPermissions(d.program.database.dir(), QFile::ReadOwner | QFile::ExeOwner));
        // Set as soon as the mode has changed and before any check that may return, so the
        // destructor makes the folder writable again even if the row fails here.
        d.folderLocked = true;
        d.fileModes.emplace();
        // Trying to create a file proves that the mode applies to this thread. Where the
        // capability could not be dropped, the row stops here instead of testing a folder that can
        // be written after all.
        QVERIFY2(!QFile(d.program.database.dir() + "/novo").open(QIODevice::WriteOnly), "the folder can be written");
    };
}

// The phrase file again with its texts stored in UTF-16, its first question `bytes` bytes long in
// UTF-8.
Damage utf16(int bytes)
{
    return [bytes](Damaged& d) {
        QVERIFY(QFile::remove(d.file()));
        QFile schema(QStringLiteral(KIVO_SQL_SCHEMA));
        QFile phrases(QStringLiteral(KIVO_SQL_PHRASES));
        QVERIFY(schema.open(QIODevice::ReadOnly) && phrases.open(QIODevice::ReadOnly));
        // The size is filled into the last literal alone, so a percent sign in the schema or the
        // phrases is left as it is. The letter x takes one byte in UTF-8 and two in UTF-16: 65536
        // of them fill 131072 bytes in the file, while the limit the rows test is counted in
        // UTF-8.
        test::TempDatabase::execOn(d.file(), "PRAGMA encoding = 'UTF-16le';" + QString::fromUtf8(schema.readAll()) +
                                                 QString::fromUtf8(phrases.readAll()) +
                                                 QStringLiteral("UPDATE Pergs SET Perg = printf('%.*c', %1, 'x') "
                                                                "WHERE rowid = (SELECT min(rowid) FROM Pergs);")
                                                     .arg(bytes));
    };
}

// A file the user may read but not write.
Damage readOnly()
{
    return [](Damaged& d) {
        QVERIFY(QFile::setPermissions(d.file(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        // Dropped only after the mode has been set. The folder itself stays writable, which sets
        // this row apart from the read-only folder.
        d.fileModes.emplace();
        QVERIFY2(!QFile(d.file()).open(QIODevice::ReadWrite), "the file can still be written");
    };
}

// The sqlite3 tool, as another program, opens the file and runs `statements` in a transaction it
// keeps open.
Damage heldBySqlite3(const QString& statements)
{
    return [statements](Damaged& d) {
        d.holder.start(QStringLiteral("sqlite3"), {d.file()});
        QVERIFY2(d.holder.waitForStarted(), "the sqlite3 tool is missing");
        // The input is left open on purpose: the tool stays alive inside its transaction, holding
        // its locks until the destructor of Damaged closes the channel.
        d.holder.write((statements + "\nSELECT 'held';\n").toUtf8());
        QByteArray said;
        // Waits for the marker that follows the statements, so the program is not started before
        // the tool has gone through them.
        while (!said.contains("held")) {
            QVERIFY2(d.holder.waitForReadyRead(), d.holder.readAllStandardError().constData());
            said += d.holder.readAllStandardOutput();
        }
    };
}

// Enough canned answers for Resps to spread over several pages, then its last page, which holds
// the last answers, overwritten with bytes that no page holds. The header and the pages that
// start-up reads stay sound.
Damage lastPageOverwritten()
{
    return [](Damaged& d) {
        d.program.database.exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO Resps(Resp) SELECT printf('Resposta %d: os astros já sabiam.', i) FROM n;");
        QFile file(d.file());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The offsets here and in the loop damages below take the file to have pages of 4096
        // bytes, SQLite's default size.
        constexpr qint64 Page = 4096;
        // Six pages are 24576 bytes. A smaller file would mean that the answers had not spread,
        // and the overwritten page could be one that start-up needs.
        QVERIFY(file.size() >= 6 * Page);
        QVERIFY(file.seek(file.size() - Page));
        file.write(QByteArray(Page, '\xff'));
    };
}

// The four bytes at `offset` of the file, as the format stores its page numbers.
void writePageNumber(Damaged& d, qint64 offset, quint32 number)
{
    QFile file(d.file());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    // SQLite keeps page numbers with the highest byte first: 0x01020304 is written as 01 02 03 04.
    // The shifts give this order whatever the machine's own byte order is.
    const char bytes[] = {char(number >> 24), char(number >> 16), char(number >> 8), char(number)};
    file.write(bytes, 4);
}

// Free pages whose list leads back to its own first page.
Damage freelistLoop()
{
    return [](Damaged& d) {
        // A blob of 3000 bytes leaves no room for a second one in a page of 4096, so 200 rows take
        // about 200 pages. Dropping the table puts them on the free list.
        d.program.database.exec("CREATE TABLE Lixo (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < 200) INSERT INTO Lixo SELECT zeroblob(3000) FROM n; DROP TABLE Lixo;");
        QFile file(d.file());
        // Bytes 32 to 35 of the database header hold the number of the first page of the free
        // list.
        QVERIFY(file.open(QIODevice::ReadOnly) && file.seek(32));
        const QByteArray trunk = file.read(4);
        file.close();
        // Each byte passes through uchar first; a plain char above 127 could be negative and would
        // spoil the higher bits when widened.
        const quint32 page = quint32(uchar(trunk[0])) << 24 | quint32(uchar(trunk[1])) << 16 |
                             quint32(uchar(trunk[2])) << 8 | uchar(trunk[3]);
        // Zero would mean an empty free list, and page 1 holds the header, so neither can be the
        // page to damage.
        QVERIFY(page > 1);
        // The first four bytes of such a page name the next one in the list, so its own number
        // there closes the loop. Pages count from 1: page 7 starts at byte 6 * 4096 = 24576.
        writePageNumber(d, qint64(page - 1) * 4096, page);
    };
}

// The last of many canned answers long enough to spill over pages of its own, whose chain of
// pages leads back to its first.
Damage overflowLoop()
{
    return [](Damaged& d) {
        d.program.database.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                                "INSERT INTO Resps(Resp) SELECT printf('Resposta %d: os astros já sabiam.', i) FROM n;"
                                "INSERT INTO Resps(Resp) VALUES (printf('%.*c', 20000, 'x'));");
        // dbstat tells what each page of the file is used for. An answer of 20000 bytes cannot fit
        // in one page, so Resps is sure to have overflow pages.
        const quint32 page =
            d.program.database.row("SELECT min(pageno) FROM dbstat WHERE name = 'Resps' AND pagetype = 'overflow'")
                .value(0)
                .toUInt();
        QVERIFY(page > 1);
        // An overflow page also begins with the number of the page after it, so pointing it at
        // itself gives a chain without an end.
        writePageNumber(d, qint64(page - 1) * 4096, page);
    };
}

// The phrases and the schema, which no save may change.
QStringList phrasesAndSchema(Damaged& d)
{
    // One row with three joined texts, for comparing before and after a save. group_concat passes
    // over Null phrases, so they do not show in the comparison.
    return d.program.database.row("SELECT (SELECT group_concat(Perg, '|') FROM Pergs), "
                                  "(SELECT group_concat(Resp, '|') FROM Resps), "
                                  "(SELECT group_concat(sql, '|') FROM sqlite_master)");
}

// What the folder holds: each file's bytes, and for anything else its kind and where it leads.
QMap<QString, QByteArray> folderOf(Damaged& d)
{
    QMap<QString, QByteArray> files;
    // The Hidden and System filters bring in what a plain listing leaves out, such as FIFOs and
    // links that lead nowhere. Without them a stray object in the folder would go unnoticed.
    const auto entries = QDir(d.program.database.dir())
                             .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : entries) {
        // Only ordinary files are read. A FIFO would block the reader and a link to /dev/zero
        // would never end. Links are asked about first, because isDir and isFile look through a
        // link to its target.
        QByteArray held = "special";
        if (file.isSymLink())
            held = "link to " + file.symLinkTarget().toUtf8();
        else if (file.isDir())
            held = "folder";
        else if (file.isFile())
            held = test::TempDatabase::bytesOf(file.filePath());
        files.insert(file.fileName(), held);
    }
    return files;
}

// Looks for English fragments with case taken into account, and fails on the first one found. As
// with the other helpers, a failure returns only from here; the caller carries on with the test
// marked as failed.
void toldInPortuguese(const QString& prompt)
{
    for (const char* english : {"***", "database", "malformed", "no such", "too many", "unknown"})
        // The engine's own words go to the dialog's details, in English; the rest is shown.
        QVERIFY2(!prompt.contains(QLatin1String(english)), qPrintable(prompt));
}

// A consultation from start to end, the hidden answer coming out of the flames, then a canned
// answer.
void consultation(Damaged& d)
{
    Form1* f = d.oracle();
    // The semicolon in an empty box turns secret mode on, the letters then go to respSecreta while
    // the question is spelled in the box, and Return turns the mode off.
    QTest::keyClicks(f->TxtP, ";ab");
    QTest::keyClick(f->TxtP, Qt::Key_Return);
    const QString hidden = f->respSecreta;
    // Only the ending is compared, since a row's own check may have typed before. After ;a and bc
    // the hidden answer is abc and secret mode is still on; ;ab then makes it abcab, the semicolon
    // adding nothing.
    QVERIFY(hidden.endsWith("ab"));
    f->cmdPerg_Click();
    // The timer's handler is called by hand until it switches the timer off, so the animation is
    // run through without waiting in real time.
    while (f->tmr->getEnabled())
        f->tmr_Timer();
    QCOMPARE(f->lblResp->getCaption(), hidden);
    f->cmdPerg_Click();
}

// For rows whose outcome is told by the exit status, the message and the folder alone. Where the
// program does start, the common consultation still follows.
Check nothingElse()
{
    return [](Damaged&) {};
}

// Into the wizard through the hotspot, through its pages to the last one, and "&Sim".
FrmConfig* pressSim(Damaged& d)
{
    // Returns the wizard for refusesTheSave, which expects it to be open still. After a save that
    // succeeds the wizard has been unloaded, so savesTheLook does not use the result.
    d.oracle()->lblopt_DblClick();
    FrmConfig* w = d.program.form<FrmConfig>(FrmConfig::Name);
    for (CommandButton* arrow : {w->Next, w->Command2, w->Command5})
        arrow->click();
    // Set on the preview directly, without the input box. The caption now differs from the one
    // Form_Load copied, so cmdsim_Click passes it on as an edited text instead of leaving it out.
    w->cmd->letCaption(QStringLiteral("&Nova"));
    // From here on the list holds only what the save itself says.
    d.program.dialogs.messages.clear();
    QElapsedTimer saving;
    saving.start();
    w->cmdsim->click();
    // qFail is called directly because QVERIFY holds a return without a value, which does not
    // compile in a function that returns a pointer.
    if (const qint64 took = saving.elapsed(); took >= PromptlyMs)
        QTest::qFail(qPrintable(QStringLiteral("the save took %1 ms").arg(took)), __FILE__, __LINE__);
    return w;
}

Check savesTheLook()
{
    // A trigger that fired during the save would show up here as changed phrases, so this check
    // also serves the rows with hostile triggers.
    return [](Damaged& d) {
        const QStringList before = phrasesAndSchema(d);
        pressSim(d);
        // value(0) gives an empty message when the list is empty, which is the good case here;
        // indexing would then read past the end.
        QVERIFY2(d.program.dialogs.messages.isEmpty(), qPrintable(d.program.dialogs.messages.value(0).prompt));
        QCOMPARE(phrasesAndSchema(d), before);
        QVERIFY(!d.program.forms().isOpen(FrmConfig::Name));
        QVERIFY(d.program.forms().isOpen(frmAbout::Name));
        // The lowest rowid comes first, so with two rows in Config this looks at the one that the
        // save has to change.
        QCOMPARE(d.program.database.row("SELECT cmdCaption FROM Config ORDER BY rowid").value(0), QString("&Nova"));
    };
}

// The save is refused with a message that says so and why; the wizard stays on its last page with
// its edits.
Check refusesTheSave(const QString& why)
{
    return [why](Damaged& d) {
        FrmConfig* w = pressSim(d);
        const auto& shown = d.program.dialogs.messages;
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].prompt.startsWith("As modificações não foram salvas."), qPrintable(shown[0].prompt));
        QVERIFY2(shown[0].prompt.contains(why), qPrintable(shown[0].prompt));
        toldInPortuguese(shown[0].prompt);
        // The same pointer shows that the wizard stayed open all along, not that it was closed and
        // opened anew.
        QCOMPARE(d.program.form<FrmConfig>(FrmConfig::Name), w);
        QVERIFY(!w->frafim->isHidden());
        QCOMPARE(w->cmd->getCaption(), QString("&Nova"));
        QVERIFY(!d.program.forms().isOpen(frmAbout::Name));
        // The main test requires an empty list at the end of a row that names no start-up message,
        // so each expected message is cleared once it has been checked.
        d.program.dialogs.messages.clear();
    };
}

// A message that names the file and says `what`, within 2 seconds of the start, while the show
// goes on.
void toldPromptly(Damaged& d, const QString& what)
{
    auto& shown = d.program.dialogs.messages;
    // Runs the event loop while it waits, because the message comes after the window has opened.
    // The wait gets what is left of the budget: 300 ms after the start, 1700 ms remain.
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), PromptlyMs - d.sinceStart.elapsed());
    QVERIFY2(d.sinceStart.elapsed() < PromptlyMs, qPrintable(QString::number(d.sinceStart.elapsed())));
    // One message and no more: damage that is met twice must not be told twice.
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].prompt.contains(what), qPrintable(shown[0].prompt));
    QVERIFY2(shown[0].prompt.contains(d.file()), qPrintable(shown[0].prompt));
    toldInPortuguese(shown[0].prompt);
    QCOMPARE(shown[0].style, int(Dialogs::Critical));
    shown.clear();
}

// Told promptly; then the save is refused for the same reason.
Check toldWhileRunning(const QString& what)
{
    return [what](Damaged& d) {
        toldPromptly(d, what);
        // Runs even if the message before it was wrong, since a failed check returns only from
        // toldPromptly; the row is marked as failed either way.
        refusesTheSave(what)(d);
    };
}

void closeEveryForm(Damaged& d)
{
    // The oracle window goes last. A refused save leaves the wizard open and a good one leaves the
    // credits window, so every name is tried whatever the row did.
    for (const QString& name : {frmAbout::Name, FrmConfig::Name, Frmcarrega::Name, Form1::Name})
        d.program.forms().Unload(name);
}

Application& application()
{
    // The cast is unchecked and relies on main having created an Application, not a plain
    // QApplication.
    return *static_cast<Application*>(QCoreApplication::instance());
}

} // namespace

// Test data columns need a registered type. Damage and Check are aliases of the same
// std::function, so this one declaration serves both, and a second one for Check would be a
// redefinition.
Q_DECLARE_METATYPE(Damage)

class TestBadDatabases : public QObject {
    Q_OBJECT
private slots:
    void eachDamagedFile_data()
    {
        // Each row gives the damage, a part of the message expected in the box, the exit status,
        // what to look at while the program runs, and whether the database file's bytes must
        // differ afterwards. An empty message means that no box may be left unchecked at the end.
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        QTest::addColumn<Check>("sees");
        QTest::addColumn<bool>("written");

        // The two lines take 44 bytes, so 100 copies make 4400, well over SQLite's header of 100
        // bytes. The refusal therefore comes from the content and not from a short file.
        const QByteArray notSqlite = QByteArray("Pergs;Resps;Config\nQual é o seu nome?;Sim;\n").repeated(100);
        QTest::newRow("a zero-length file")
            << content({}) << "está vazio: não é um banco de dados" << 1 << nothingElse() << false;
        QTest::newRow("a file that is not SQLite")
            << content(notSqlite) << "não é um banco de dados válido" << 1 << nothingElse() << false;
        QTest::newRow("a SQLite file cut to half its length")
            << cutTo(0.5) << "não é um banco de dados válido" << 1 << nothingElse() << false;
        QTest::newRow("a SQLite file cut inside its first page")
            << cutTo(0.01) << "não é um banco de dados válido" << 1 << nothingElse() << false;
        QTest::newRow("no Pergs table") << sql("DROP TABLE Pergs;") << "A tabela Pergs não existe" << 1 << nothingElse()
                                        << false;
        QTest::newRow("no Resps table") << sql("DROP TABLE Resps;") << "A tabela Resps não existe" << 1 << nothingElse()
                                        << false;
        QTest::newRow("no Config table") << sql("DROP TABLE Config;") << "A tabela Config não existe" << 1
                                         << nothingElse() << false;
        QTest::newRow("an empty Pergs table")
            << sql("DELETE FROM Pergs;") << "está vazia" << 1 << nothingElse() << false;
        QTest::newRow("an empty Resps table")
            << sql("DELETE FROM Resps;") << "está vazia" << 1 << nothingElse() << false;
        QTest::newRow("an empty Config table")
            << sql("DELETE FROM Config;") << "está vazia" << 1 << nothingElse() << false;
        QTest::newRow("a Pergs table without its Perg column")
            << sql("DROP TABLE Pergs; CREATE TABLE Pergs (Pergunta TEXT); INSERT INTO Pergs VALUES ('Oi?');")
            << "O campo Perg não existe" << 1 << nothingElse() << false;
        QTest::newRow("a Resps table without its Resp column")
            << sql("DROP TABLE Resps; CREATE TABLE Resps (Resposta TEXT); INSERT INTO Resps VALUES ('Sim');")
            << "O campo Resp não existe" << 1 << nothingElse() << false;
        // An exclusive transaction keeps readers out as well, so the program cannot even read the
        // phrases.
        QTest::newRow("a file another program holds from the start")
            << heldBySqlite3("BEGIN EXCLUSIVE;") << "em uso por outro programa" << 1 << nothingElse() << false;

        // A Null phrase drops out of the cycle, the first one too, as soon as the window opens the
        // whole file's check tells of them all, and the look is still saved.
        QTest::newRow("Null questions, the first among them")
            << sql("DELETE FROM Pergs; INSERT INTO Pergs VALUES (NULL), ('Oi?'), (NULL), ('Tudo?');") << "" << 0
            << Check([](Damaged& d) {
                   Form1* f = d.oracle();
                   // The Null phrases are numbers 1 and 3 of the four, hence two of them, the
                   // first being number 1.
                   toldPromptly(d, "na tabela Pergs, 2 frases, a primeira de número 1");
                   QCOMPARE(f->pergAtual, QString("Oi?"));
                   QTest::keyClicks(f->TxtP, ";xy");
                   // Each secret letter reveals one character of the question: x brings O and y
                   // brings i.
                   QCOMPARE(f->TxtP->getText(), QString("Oi"));
                   f->cmdPerg_Click();
                   // The cursor steps from the second row over the Null third one to the fourth.
                   QCOMPARE(f->pergAtual, QString("Tudo?"));
                   while (f->tmr->getEnabled())
                       f->tmr_Timer();
                   savesTheLook()(d);
               })
            << true;
        QTest::newRow("Null canned answers, the first among them")
            << sql("DELETE FROM Resps; INSERT INTO Resps VALUES (NULL), ('Talvez'), (NULL);") << "" << 0
            << Check([](Damaged& d) {
                   Form1* f = d.oracle();
                   toldPromptly(d, "na tabela Resps, 2 frases, a primeira de número 1");
                   // One readable answer remains, so the second click has to come round to it
                   // again.
                   for (int i = 0; i < 2; ++i) {
                       f->cmdPerg_Click();
                       QCOMPARE(f->lblResp->getCaption(), QString("Talvez"));
                   }
               })
            << false;
        QTest::newRow("no question but Null ones") << sql("DELETE FROM Pergs; INSERT INTO Pergs VALUES (NULL), (NULL);")
                                                   << "só tem frases vazias (Null)" << 1 << nothingElse() << false;
        QTest::newRow("a Null text field")
            << sql("UPDATE Config SET lbl1caption = NULL, cmdCaption = '&Já';") << "" << 0 << Check([](Damaged& d) {
                   // A Null caption falls back to the default text, while the other field in the
                   // same row is still taken from the file.
                   QCOMPARE(d.oracle()->lbl->getCaption(), Prompt);
                   QCOMPARE(d.oracle()->cmdPerg->getCaption(), QString("&Já"));
               })
            << false;
        QTest::newRow("a Null colour field")
            << sql("UPDATE Config SET txtCor = NULL, lbl1cor = 255;") << "" << 0 << Check([](Damaged& d) {
                   QCOMPARE(d.oracle()->TxtP->getForeColor(), colors::WindowText);
                   QCOMPARE(d.oracle()->lbl->getForeColor(), 255);
               })
            << false;
        QTest::newRow("a Null flag field")
            << sql("UPDATE Config SET lbl1bold = NULL, lbl1italic = -1;") << "" << 0 << Check([](Damaged& d) {
                   QVERIFY(!d.oracle()->lbl->getFontBold());
                   // Any number but zero counts as true, -1 included.
                   QVERIFY(d.oracle()->lbl->getFontItalic());
               })
            << false;
        QTest::newRow("a colour that is not a number")
            << sql("UPDATE Config SET lbl1cor = 'azul', txtCor = ' 255 ';") << "" << 0 << Check([](Damaged& d) {
                   QCOMPARE(d.oracle()->lbl->getForeColor(), colors::rgb(255, 255, 255));
                   // Blanks around the digits do not matter, while a word is no number and gives
                   // the label its default white.
                   QCOMPARE(d.oracle()->TxtP->getForeColor(), 255);
               })
            << false;
        QTest::newRow("a colour past 32 bits")
            << sql("UPDATE Config SET lbl1cor = 4294967296, txtCor = '-2147483649';") << "" << 0
            << Check([](Damaged& d) {
                   // The values lie just outside the signed 32-bit range or beyond it. Cut to 32
                   // bits, 4294967296 would turn into 0, which is black; the defaults show that
                   // neither value was wrapped.
                   QCOMPARE(d.oracle()->lbl->getForeColor(), colors::rgb(255, 255, 255));
                   QCOMPARE(d.oracle()->TxtP->getForeColor(), colors::WindowText);
               })
            << false;
        QTest::newRow("text outside code page 1252")
            << sql("UPDATE Config SET lbl1caption = '🎃 Ωμέγα, 日本'; DELETE FROM Pergs;"
                   "INSERT INTO Pergs VALUES ('🎃 Ωμέγα?');")
            << "" << 0 << Check([](Damaged& d) {
                   Form1* f = d.oracle();
                   QCOMPARE(f->lbl->getCaption(), QString("🎃 Ωμέγα, 日本"));
                   QTest::keyClicks(f->TxtP, ";a");
                   // The pumpkin lies outside the 16-bit range and takes two QChars, yet a single
                   // letter brings it out whole. The next two letters bring the space and the
                   // omega.
                   QCOMPARE(f->TxtP->getText(), QString("🎃"));
                   QTest::keyClicks(f->TxtP, "bc");
                   QCOMPARE(f->TxtP->getText(), QString("🎃 Ω"));
               })
            << false;
        QTest::newRow("a phrase in bytes that are not UTF-8")
            << sql("DELETE FROM Pergs; INSERT INTO Pergs VALUES (CAST(x'46e7613f' AS TEXT));"
                   "UPDATE Config SET cmdCaption = CAST(x'26ff' AS TEXT);")
            << "" << 0 << Check([](Damaged& d) {
                   Form1* f = d.oracle();
                   // Byte e7 announces a longer UTF-8 sequence that the letter a does not
                   // continue, so it becomes one replacement character and the bytes after it are
                   // kept.
                   QCOMPARE(f->pergAtual, QString("F\uFFFDa?"));
                   QCOMPARE(f->cmdPerg->getCaption(), QString("&\uFFFD"));
               })
            << false;
        QTest::newRow("a second row in Config")
            << sql("INSERT INTO Config (lbl1caption) VALUES ('segunda');") << "" << 0 << Check([](Damaged& d) {
                   savesTheLook()(d);
                   // Read from the highest rowid down, this is the second row. It must be just as
                   // it was inserted, which shows that the save changed the first row alone.
                   QCOMPARE(d.program.database.row("SELECT * FROM Config ORDER BY rowid DESC"),
                            QStringList({"<null>", "segunda", "<null>", "<null>", "<null>", "<null>", "<null>",
                                         "<null>", "<null>", "<null>", "<null>"}));
               })
            << true;
        QTest::newRow("a Config table without one of its columns")
            << sql("ALTER TABLE Config DROP COLUMN txtCor;") << "" << 0 << Check([](Damaged& d) {
                   // For reading, a missing column counts as a default; a save has nowhere to put
                   // the value and is refused.
                   QCOMPARE(d.oracle()->TxtP->getForeColor(), colors::WindowText);
                   refusesTheSave("O campo txtCor não existe")(d);
               })
            << false;

        // Crafted to run what the file says: nothing of it may run, and a refused file stays as it was.
        const QString endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) ";
        // Reading this view to its end would never finish, so the refusal has to come from what
        // Pergs is and not from its rows.
        QTest::newRow("Pergs a view that never ends")
            << sql("DROP TABLE Pergs; CREATE VIEW Pergs AS " + endless + "SELECT 'Oi?' AS Perg FROM c;")
            << "é uma visão" << 1 << nothingElse() << false;
        QTest::newRow("Resps a view") << sql("DROP TABLE Resps; CREATE VIEW Resps AS SELECT 'Sim' AS Resp;")
                                      << "é uma visão" << 1 << nothingElse() << false;
        QTest::newRow("Config a view over the real row")
            << sql("ALTER TABLE Config RENAME TO Saved; CREATE VIEW Config AS SELECT * FROM Saved;") << "é uma visão"
            << 1 << nothingElse() << false;
        // The entry is written into the schema because CREATE VIRTUAL TABLE would itself fail on
        // an unknown module.
        QTest::newRow("Pergs a virtual table of a module nobody has")
            << sql("DROP TABLE Pergs; PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES "
                   "('table', 'Pergs', 'Pergs', 0, 'CREATE VIRTUAL TABLE Pergs USING nenhum(Perg)');")
            << "é uma tabela virtual" << 1 << nothingElse() << false;
        QTest::newRow("Resps a full-text virtual table")
            << sql("DROP TABLE Resps; CREATE VIRTUAL TABLE Resps USING fts5(Resp); INSERT INTO Resps VALUES ('Sim');")
            << "é uma tabela virtual" << 1 << nothingElse() << false;
        QTest::newRow("a trigger on Config that deletes the phrases")
            << sql("CREATE TRIGGER apaga AFTER UPDATE ON Config BEGIN DELETE FROM Pergs; DELETE FROM Resps; END;") << ""
            << 0 << savesTheLook() << true;
        QTest::newRow("a trigger on Config that inserts without end")
            << sql("CREATE TRIGGER enche BEFORE UPDATE ON Config BEGIN INSERT INTO Pergs(Perg) " + endless +
                   "SELECT 'cheio' FROM c; END;")
            << "" << 0 << savesTheLook() << true;
        // CREATE TABLE AS writes the column types in a short form, so the text to replace is
        // Txtitalic INT. The hex text of 100000000 zero bytes is 200000000 characters long, and a
        // stored column has to be worked out at each write, so the program starts but the save
        // does not go through.
        QTest::newRow("a stored generated column with an expensive expression")
            << sql("ALTER TABLE Config RENAME TO Saved; CREATE TABLE Config AS SELECT * FROM Saved; DROP TABLE Saved;"
                   "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'Txtitalic INT', "
                   "'Txtitalic INT, pesado INT AS (length(hex(zeroblob(100000000)))) STORED') WHERE name = 'Config';")
            << "" << 0 << refusesTheSave("passa do limite") << false;
        // SQLite works a default out when a row is inserted without that column. Changing the row
        // that is there does not touch it, so this save succeeds.
        QTest::newRow("a default with an expensive expression")
            << sql("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, ')', "
                   "', pesado DEFAULT (length(hex(zeroblob(100000000)))))') WHERE name = 'Config';")
            << "" << 0 << savesTheLook() << true;
        // The first question is read at start-up, so its length already stops the program there;
        // the next row puts the same length where only a reveal meets it.
        QTest::newRow("an oversized first question")
            << sql("UPDATE Pergs SET Perg = printf('%.*c', 1000000, 'x') WHERE rowid = 1;") << "passa do limite" << 1
            << nothingElse() << false;
        // A phrase too long drops out of the cycle, told once when the flames are out; the phrases
        // after it still come, in their order.
        QTest::newRow("an oversized question that a reveal reaches")
            << sql("UPDATE Pergs SET Perg = printf('%.*c', 1000000, 'x') WHERE rowid = 2;") << "" << 0
            << Check([](Damaged& d) {
                   Form1* f = d.oracle();
                   auto& shown = d.program.dialogs.messages;
                   // Read from the database beforehand: the questions on either side of the next
                   // reveal, with row 2 left out because it is the oversized one.
                   const QStringList questions = d.program.database.row(
                       "SELECT (SELECT Perg FROM Pergs WHERE rowid = 3), (SELECT Perg FROM Pergs WHERE rowid = 4)");
                   QTest::keyClicks(f->TxtP, ";ab");
                   f->cmdPerg_Click();
                   QCOMPARE(f->pergAtual, questions[0]);
                   while (f->tmr->getEnabled()) {
                       // The message must hold back while the timer runs, so that no box covers
                       // the animation.
                       QVERIFY(shown.isEmpty());
                       f->tmr_Timer();
                   }
                   QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, PromptlyMs);
                   for (const QString& part :
                        {QStringLiteral("tabela Pergs"), d.file(), QStringLiteral("passa do limite")})
                       QVERIFY2(shown[0].prompt.contains(part), qPrintable(shown[0].prompt));
                   shown.clear();
                   QTest::keyClicks(f->TxtP, ";cd");
                   f->cmdPerg_Click();
                   QCOMPARE(f->pergAtual, questions[1]);
                   // Runs this second reveal to its end as well, so that the consultation that
                   // follows starts from rest.
                   while (f->tmr->getEnabled())
                       f->tmr_Timer();
               })
            << false;
        QTest::newRow("an oversized canned answer that the button reaches")
            << sql("UPDATE Resps SET Resp = printf('%.*c', 30000000, 'x') WHERE rowid = 2;") << "" << 0
            << Check([](Damaged& d) {
                   Form1* f = d.oracle();
                   auto& shown = d.program.dialogs.messages;
                   const int count = d.program.database.row("SELECT count(*) FROM Resps").value(0).toInt();
                   // The full cycle without row 2, then its first answer again. With four answers
                   // the texts of rows 1, 3, 4 and 1 are expected. This relies on the rowids
                   // running from 1 to the count without a gap.
                   QStringList expected;
                   for (int rowid = 1; rowid <= count; ++rowid) {
                       if (rowid != 2)
                           expected << d.program.database
                                           .row(QStringLiteral("SELECT Resp FROM Resps WHERE rowid = %1").arg(rowid))
                                           .value(0);
                   }
                   expected << expected.first();
                   QStringList answers;
                   for (qsizetype i = 0; i < expected.size(); ++i) {
                       f->cmdPerg_Click();
                       answers << f->lblResp->getCaption();
                   }
                   QCOMPARE(answers, expected);
                   // Passing over the long answer is told once, not at each click.
                   QCOMPARE(shown.size(), 1);
                   QVERIFY2(shown[0].prompt.contains(QStringLiteral("passa do limite")), qPrintable(shown[0].prompt));
                   shown.clear();
               })
            << false;
        QTest::newRow("a file whose last page is damaged past the header")
            << lastPageOverwritten() << "" << 0 << toldWhileRunning("danificado") << false;
        QTest::newRow("a damaged page that the answer cursor meets")
            << lastPageOverwritten() << "" << 0 << Check([](Damaged& d) {
                   // Every canned answer in turn, through the damaged page: the cycle starts again
                   // before the answers that cannot be read.
                   Form1* f = d.oracle();
                   QStringList answers;
                   // More clicks than there are answers, so the cycle has to start again. Answer
                   // 300 lies on the overwritten page and must not appear, and the first answer
                   // must come at least twice.
                   for (int i = 0; i < 400; ++i) {
                       f->cmdPerg_Click();
                       answers << f->lblResp->getCaption();
                   }
                   QVERIFY(!answers.contains("Resposta 300: os astros já sabiam."));
                   QVERIFY(answers.count(answers[0]) >= 2);
                   toldWhileRunning("danificado")(d);
               })
            << false;
        QTest::newRow("a freelist that loops") << freelistLoop() << "" << 0 << toldWhileRunning("danificado") << false;
        QTest::newRow("an overflow chain that loops")
            << overflowLoop() << "" << 0 << toldWhileRunning("danificado") << false;
        QTest::newRow("a read-only file when saving")
            << readOnly() << "" << 0 << refusesTheSave("só pode ser lido") << false;
        // An immediate transaction lets others read but not write, so the program starts as usual
        // and only the save meets the lock.
        QTest::newRow("a write transaction of the sqlite3 tool when saving")
            << heldBySqlite3("BEGIN IMMEDIATE; UPDATE Pergs SET Perg = Perg;") << "" << 0
            << refusesTheSave("em uso por outro programa") << false;

        // Schemas that would take the engine minutes, or all memory, to work out; limits of a
        // definition; things missing; files that are not files; a writer's unfinished transaction.
        const QString expensive = "length(hex(zeroblob(100000000)))";
        // The five schema columns for entry i; for 1 they describe a view named v1.
        const QString view = "'view', 'v' || i, 'v' || i, 0, 'CREATE VIEW v' || i || ' AS SELECT * FROM Pergs'";
        QTest::newRow("a schema of 90,000 views")
            << schemaOf(90000, view) << "esquema grande demais" << 1 << nothingElse() << false;
        QTest::newRow("a schema of 200,000 views")
            << schemaOf(200000, view) << "esquema grande demais" << 1 << nothingElse() << false;
        // The entries all name page 2 as their root, which keeps the file small: it is the number
        // of definitions that is tested, not the data.
        QTest::newRow("a schema of 30,000 tables")
            << schemaOf(30000, "'table', 't' || i, 't' || i, 2, 'CREATE TABLE t' || i || ' (a)'")
            << "esquema grande demais" << 1 << nothingElse() << false;
        QTest::newRow("a schema of 5,000 triggers")
            << schemaOf(5000, "'trigger', 'g' || i, 'Pergs', 0, 'CREATE TRIGGER g' || i || "
                              "' AFTER INSERT ON Pergs BEGIN SELECT 1; END'")
            << "esquema grande demais" << 1 << nothingElse() << false;
        QTest::newRow("a schema of 2,000 indexes")
            << schemaOf(2000, "'index', 'i' || i, 'Pergs', 2, 'CREATE INDEX i' || i || ' ON Pergs(Perg)'")
            << "esquema grande demais" << 1 << nothingElse() << false;
        QTest::newRow("an extra table of 2,000 columns")
            << columns(2000) << "a tabela extra passa do limite de 100 colunas" << 1 << nothingElse() << false;
        // Config has 11 columns of its own, and 139 more make 150.
        QTest::newRow("a Config of 150 columns")
            << columns(139, "Config") << "a tabela Config passa do limite de 100 colunas" << 1 << nothingElse()
            << false;
        // The replaced text has to match the schema file down to its blanks. If it matched
        // nothing, Config would stay sound, the save would succeed and the row would fail.
        QTest::newRow("a check on Config that builds 200 MB")
            << sql("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'Txtitalic      INTEGER', "
                   "'Txtitalic INTEGER CHECK (" +
                   expensive + " > 0)') WHERE name = 'Config';")
            << "" << 0 << refusesTheSave("interrompida por dar trabalho demais") << false;
        QTest::newRow("a generated column on Pergs")
            << sql("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, ')', ', pesado AS (" +
                   expensive + "))') WHERE name = 'Pergs';")
            << "não é uma tabela de frases comum" << 1 << nothingElse() << false;
        QTest::newRow("a partial index with a function on Resps")
            << sql("CREATE INDEX parcial ON Resps(Resp) WHERE Resp IS NOT NULL; PRAGMA writable_schema = ON; "
                   "UPDATE sqlite_master SET sql = replace(sql, 'Resp IS NOT NULL', '" +
                   expensive + " > 0') WHERE name = 'parcial';")
            << "não é uma tabela de frases comum" << 1 << nothingElse() << false;
        // The function is a harmless one of SQLite's own; the index is refused because it computes
        // something, not because of what it computes.
        QTest::newRow("an index on Pergs over a function")
            << sql("CREATE INDEX calculado ON Pergs(lower(Perg));") << "não é uma tabela de frases comum" << 1
            << nothingElse() << false;
        // The index is made with a known collation and renamed in the schema afterwards, since
        // CREATE INDEX would reject an unknown one. Start-up does not need the index, but the save
        // does.
        QTest::newRow("a missing collation in an index on Config")
            << sql("CREATE INDEX ordem ON Config(lbl1caption COLLATE NOCASE); PRAGMA writable_schema = ON; "
                   "UPDATE sqlite_master SET sql = replace(sql, 'NOCASE', 'nenhuma') WHERE name = 'ordem';")
            << "" << 0 << refusesTheSave("falta a ordenação (collation) nenhuma") << false;
        QTest::newRow("an unknown function in an index on Config")
            << sql("CREATE INDEX funcao ON Config(abs(lbl1cor)); PRAGMA writable_schema = ON; "
                   "UPDATE sqlite_master SET sql = replace(sql, 'abs(', 'nenhuma(') WHERE name = 'funcao';")
            << "" << 0 << refusesTheSave("falta a função nenhuma") << false;
        QTest::newRow("a folder named Kivo.mdb")
            << replacedBy([](const QByteArray& path) { return mkdir(path.constData(), 0700) == 0; })
            << "não é um arquivo comum" << 1 << nothingElse() << false;
        // Opening a FIFO that has no writer waits without end, so the kind of file has to be found
        // out before it is opened.
        QTest::newRow("a FIFO named Kivo.mdb")
            << replacedBy([](const QByteArray& path) { return mkfifo(path.constData(), 0600) == 0; })
            << "não é um arquivo comum" << 1 << nothingElse() << false;
        QTest::newRow("a link to a device named Kivo.mdb")
            << replacedBy([](const QByteArray& path) { return symlink("/dev/zero", path.constData()) == 0; })
            << "não é um arquivo comum" << 1 << nothingElse() << false;
        QTest::newRow("a link to a folder named Kivo.mdb")
            << replacedBy([](const QByteArray& path) { return symlink("/tmp", path.constData()) == 0; })
            << "não é um arquivo comum" << 1 << nothingElse() << false;
        QTest::newRow("a FIFO beside the file named as its journal")
            << Damage([](Damaged& d) { QCOMPARE(mkfifo((d.file() + "-journal").toUtf8().constData(), 0600), 0); })
            << "não é um arquivo comum" << 1 << nothingElse() << false;
        QTest::newRow("a read-only folder when saving")
            << readOnlyFolder() << "" << 0 << refusesTheSave("não pode ser gravada") << false;
        // Rolling the journal back would change the file, and a refused file has to stay byte for
        // byte as it was, journal included.
        QTest::newRow("a refused file with a writer's hot journal beside it")
            << both(sql("DROP TABLE Pergs; CREATE VIEW Pergs AS SELECT 'Oi?' AS Perg;"), crashedWriter())
            << "é uma visão" << 1 << nothingElse() << false;
        QTest::newRow("an accepted file with a writer's hot journal beside it")
            << crashedWriter() << "" << 0 << Check([](Damaged& d) {
                   // Opening the file rolled the unfinished transaction back: the journal is gone
                   // and so are the rows it had added. That recovery is why the file's bytes count
                   // as written.
                   QVERIFY(!QFile::exists(d.file() + "-journal"));
                   QCOMPARE(d.program.database.row("SELECT count(*) FROM Resps WHERE Resp LIKE '%da metade'"),
                            QStringList{"0"});
               })
            << true;
        // Here the journal cannot be played back, and reading on would mean reading half a
        // transaction, so the program refuses the file.
        QTest::newRow("a writer's hot journal in a read-only folder")
            << both(crashedWriter(), readOnlyFolder()) << "gravado pela metade" << 1 << nothingElse() << false;
        QTest::newRow("a refused file in WAL mode")
            << sql("PRAGMA journal_mode = WAL; DROP TABLE Pergs; CREATE VIEW Pergs AS SELECT 'Oi?' AS Perg;")
            << "é uma visão" << 1 << nothingElse() << false;
        // The limit itself is still allowed; the next row goes one byte over it.
        QTest::newRow("a UTF-16 file with a first question of 65,536 bytes")
            << utf16(65536) << "" << 0 << Check([](Damaged& d) { QCOMPARE(d.oracle()->pergAtual.size(), 65536); })
            << false;
        QTest::newRow("a UTF-16 file with a first question of 65,537 bytes")
            << utf16(65537) << "passa do limite de 65536 bytes" << 1 << nothingElse() << false;

        // A stranger's file with what lies beside it, a file beside them both that the side files
        // aim at; then what a sound file's own rules and header make the show tell.
        for (const test::StrangerCase& stranger : test::strangerCases())
            QTest::newRow(stranger.name) << besideAFile(stranger.craft) << stranger.told
                                         << (stranger.told.isEmpty() ? 0 : 1) << nothingElse()
                                         << stranger.told.isEmpty();
        QTest::newRow("questions that break a CHECK rule of the file")
            << sql("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'Perg TEXT', "
                   "'Perg TEXT CHECK (length(Perg) < 5)') WHERE name = 'Pergs';")
            << "" << 0 << refusesTheSave("ferem uma regra do próprio arquivo: na tabela Pergs") << false;
        QTest::newRow("a canned answer that breaks a NOT NULL rule of the file")
            << sql("INSERT INTO Resps VALUES (NULL); PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                   "replace(sql, 'Resp TEXT', 'Resp TEXT NOT NULL') WHERE name = 'Resps';")
            << "" << 0 << toldWhileRunning("na tabela Resps, um valor vazio (Null) no campo Resp") << false;
        // Byte 18 of the header is the format version needed for writing. SQLite opens a file with
        // a higher number there for reading only, so the start succeeds and the save is refused.
        QTest::newRow("a header that asks a newer engine to write the file")
            << Damage([](Damaged& d) { test::writeAt(d.file(), 18, QByteArray(1, '\x03')); }) << "" << 0
            << refusesTheSave("mais novo do que o Kivo sabe gravar") << false;
        QTest::newRow("a write-ahead log in a read-only folder")
            << both(Damage([](Damaged& d) { test::execLeavingLog(d.file(), "INSERT INTO Resps VALUES ('Talvez.');"); }),
                    readOnlyFolder())
            << "deixado aberto por outro programa" << 1 << nothingElse() << false;
    }

    void eachDamagedFile()
    {
        QFETCH(Damage, damage);
        QFETCH(QString, message);
        QFETCH(Check, sees);
        QFETCH(bool, written);
        Damaged d;
        damage(d);
        // A damage that failed leaves a file that is not what the row describes, so running the
        // program on it would prove nothing.
        if (QTest::currentTestFailed())
            return;
        // Taken after the damage, so that the comparisons below see only what the program does.
        const auto folder = folderOf(d);
        const QString name = QFileInfo(d.file()).fileName();
        // The program ends at once after a refusal, leaving whatever its connection left.
        d.program.dialogs.onMessage = [&d] {
            if (!d.whenTold)
                d.whenTold = folderOf(d);
        };

        // What the user does once the program runs; then the windows close and the program ends.
        QObject whileRunning;
        // Fires once the program's event loop turns. If the program refuses the file before that,
        // the call is dropped together with whileRunning, so it cannot reach these local variables
        // later.
        QTimer::singleShot(0, &whileRunning, [&] {
            sees(d);
            if (!QTest::currentTestFailed())
                consultation(d);
            // Done even after a failure: with a window left open, run would not return and the
            // test would hang.
            closeEveryForm(d);
        });
        d.sinceStart.start();
        const int status = application().run(d.program.forms(), Form1::Name);

        // Compares with the status column directly, which is why that column is not fetched above.
        QTEST(status, "status");
        if (status != 0) {
            QVERIFY2(d.sinceStart.elapsed() < PromptlyMs, qPrintable(QString::number(d.sinceStart.elapsed())));
            QCOMPARE(d.program.takeProgramEnd(), std::optional<int>(status));
            QVERIFY(!d.program.forms().isOpen(Form1::Name));
        }
        const auto& shown = d.program.dialogs.messages;
        if (message.isEmpty()) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.value(0).prompt));
        } else {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].prompt.contains(message), qPrintable(shown[0].prompt));
            QVERIFY2(shown[0].prompt.contains(d.file()), qPrintable(shown[0].prompt));
            toldInPortuguese(shown[0].prompt);
            QCOMPARE(shown[0].style, int(Dialogs::Critical));
            QCOMPARE(shown[0].title, QString("Kivo"));
        }
        const auto after = folderOf(d);
        // A refused file and its folder are left byte for byte as they were.
        if (status != 0) {
            // If no message was shown, whenTold is empty and does not equal the folder, so a
            // silent refusal fails here too.
            QVERIFY(d.whenTold == folder);
            QVERIFY(after == folder);
        }
        // Works both ways: a row marked as written fails if the bytes stayed the same, and the
        // others fail if they changed.
        QCOMPARE(after.value(name) != folder.value(name), written);
        // A writer's unfinished transaction in an accepted file is recovered, which ends its journal
        // or writes its log back into the file.
        QStringList kept = folder.keys();
        // Only in these rows may SQLite's side files disappear. The removal applies to the
        // expected names, so a side file that is still there afterwards fails the comparison
        // below.
        if (written) {
            for (const char* suffix : {"-journal", "-wal", "-shm"})
                kept.removeAll(name + suffix);
        }
        // QMap keeps its keys sorted, so both lists are in the same order and can be compared as
        // they are.
        QCOMPARE(after.keys(), kept);
        qsizetype sizeBefore = 0;
        qsizetype sizeAfter = 0;
        for (auto file = after.begin(); file != after.end(); ++file) {
            sizeBefore += folder.value(file.key()).size();
            sizeAfter += file.value().size();
            if (file.key() != name)
                QVERIFY2(file.value() == folder.value(file.key()), qPrintable(file.key()));
        }
        // Counts the side files that are gone, the factor being 1 for a missing file and 0 for one
        // still there. A database of 20480 bytes with a vanished log of 4152 allows 24632 bytes,
        // so it may take in the logged page and grow to 24576.
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            sizeBefore += folder.value(name + suffix).size() * !after.contains(name + suffix);
        QVERIFY2(sizeAfter <= sizeBefore, qPrintable(QStringLiteral("%1 > %2").arg(sizeAfter).arg(sizeBefore)));
    }

    // The engine's own words on a file refused at the start come apart from the message, for the
    // box's details button; a refusal of the program's own has none.
    void theEnginesWordsComeApart_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("details");
        // 300 copies of 19 bytes make 5700, again enough for the content to decide and not the
        // length.
        QTest::newRow("a file that is not SQLite")
            << content(QByteArray("Pergs;Resps;Config\n").repeated(300)) << "file is not a database";
        QTest::newRow("no Pergs table") << sql("DROP TABLE Pergs;") << "";
    }

    void theEnginesWordsComeApart()
    {
        QFETCH(Damage, damage);
        QFETCH(QString, details);
        Damaged d;
        damage(d);
        // Both rows are refused at the start, so run returns without a timer to close any window.
        QCOMPARE(application().run(d.program.forms(), Form1::Name), 1);
        QCOMPARE(d.program.takeProgramEnd(), std::optional<int>(1));
        const auto& shown = d.program.dialogs.messages;
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].details, details);
        QVERIFY2(shown[0].prompt.contains(d.file()), qPrintable(shown[0].prompt));
        toldInPortuguese(shown[0].prompt);
    }
};

// Written out in place of a Qt Test macro because application() needs the program's own
// Application class as the instance, and it has to exist before the tests run.
int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestBadDatabases test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_bad_databases.moc"
