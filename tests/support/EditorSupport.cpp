#include "EditorSupport.h"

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
        out << (sqlite3_column_type(statement, 0) == SQLITE_NULL
                    ? QStringLiteral("<null>")
                    : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return out;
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
