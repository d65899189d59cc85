/*
 * Reads and damages phrase files from outside the editor, so a test can check what really reached
 * the disk. Both phrase readers hand a fixed query to the general column reader, which opens the
 * file read-only on a connection of its own and closes it again before returning. A query that
 * doesn't compile, or damage that can't be written, ends the whole run through qFatal.
 */
#include "EditorSupport.h"

#include <QFile>

#include <sqlite3.h>

namespace kivo::test {

QStringList columnOf(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    QStringList out;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        qFatal("SQL failed: %s", sqlite3_errmsg(db));
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // The type is asked first because sqlite3_column_text gives a null pointer for Null, which
        // would otherwise come out like an empty text.
        out << (sqlite3_column_type(statement, 0) == SQLITE_NULL
                    ? QStringLiteral("<null>")
                    : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
}

const QString ManyQuestions =
    QStringLiteral("DELETE FROM Pergs; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                   "INSERT INTO Pergs(Perg) SELECT 'Pergunta ' || i || ' ' || hex(zeroblob(50)) FROM n;");

void damageLastPage(const QString& file)
{
    // The cells of the file's last page, where the last questions lie, past the page's header.
    QFile out(file);
    // ReadWrite keeps the rest of the file, where WriteOnly alone would truncate it. A file under
    // 2048 bytes makes the offset negative, so the seek fails.
    if (!out.open(QIODevice::ReadWrite) || !out.seek(out.size() - 2048) || out.write(QByteArray(200, '\xff')) != 200)
        qFatal("cannot damage %s", qPrintable(file));
}

QStringList questionsOf(const QString& file)
{
    return columnOf(file, QStringLiteral("SELECT Perg FROM Pergs ORDER BY rowid"));
}

QStringList answersOf(const QString& file)
{
    return columnOf(file, QStringLiteral("SELECT Resp FROM Resps ORDER BY rowid"));
}

} // namespace kivo::test
