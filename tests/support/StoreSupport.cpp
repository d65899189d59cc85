/*
 * Builds throwaway phrase databases and lets tests run SQL on them, read them back, or find out
 * what the file system permits. Each SQL call opens and closes its own connection, so nothing
 * stays held between calls. Writing helpers stop the run on an SQL error, while reading a row
 * answers with an empty list.
 */
#include "StoreSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <random>

#ifdef Q_OS_LINUX
#include <sys/fsuid.h>
#endif

namespace kivo::test {

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

} // namespace

// The path is taken from the folder, so the folder must stay declared before it in the class. The
// schema runs first because the phrases need its tables, and the extra SQL comes last to alter the
// finished data.
TempDatabase::TempDatabase(const QString& extraSql, const QString& fileName) : path(folder.filePath(fileName))
{
    exec(QString::fromUtf8(readAll(QStringLiteral(KIVO_SQL_SCHEMA)) + readAll(QStringLiteral(KIVO_SQL_PHRASES))) +
         extraSql);
}

void TempDatabase::execOn(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    // A running oracle checks its file in the background; wait for its read as another program would.
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("SQL failed: %s", error);
    sqlite3_close(db);
}

bool fileSystemIgnoresCase()
{
    QTemporaryDir probe;
    // Opening creates "a"; if "A" then exists too, the two spellings name one file.
    QFile(probe.filePath(QStringLiteral("a"))).open(QIODevice::WriteOnly);
    return QFile::exists(probe.filePath(QStringLiteral("A")));
}

void actAsAnotherUser(bool on)
{
#ifdef Q_OS_LINUX
    // Changes only the user id that Linux checks file access against, so the process stays root
    // otherwise. Turning it off sets id 0, so each switch on needs its switch off before other
    // file work.
    setfsuid(on ? 65534 : 0);
#else
    Q_UNUSED(on);
#endif
}

bool writableByAnotherUser(const QString& path)
{
    const bool folder = QFileInfo(path).isDir();
    QFile probe(folder ? QDir(path).filePath(QStringLiteral("probe")) : path);
    actAsAnotherUser(true);
    // A folder is tried by creating a file in it. An existing file is opened ReadWrite, since
    // WriteOnly would empty the very file under test.
    const bool writes = probe.open(folder ? QIODevice::WriteOnly : QIODevice::ReadWrite);
    probe.close();
    actAsAnotherUser(false);
    // Removed only after the switch back, with the test's own rights; a probed file itself is
    // never removed.
    if (folder && writes)
        probe.remove();
    return writes;
}

QStringList TempDatabase::row(const QString& sql) const
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    QStringList out;
    // No row and a failed statement both leave the list empty, whereas a row of Nulls gives one
    // "<null>" per column.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            out << (sqlite3_column_type(statement, i) == SQLITE_NULL
                        ? QStringLiteral("<null>")
                        : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i))));
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

QByteArray TempDatabase::bytesOf(const QString& file)
{
    return readAll(file);
}

quint32 testSeed()
{
    const QByteArray given = qgetenv("KIVO_SEED");
    // Text that isn't a number reads as seed 0, not as a fresh seed.
    return given.isEmpty() ? std::random_device{}() : given.toUInt();
}

} // namespace kivo::test
