#include "StrangerFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace kivo::test {

namespace {

constexpr qint64 PageSize = 4096;
constexpr int SectorSize = 512;
const QByteArray JournalMagic = QByteArray::fromHex("d9d505f920a163d7");

QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

void append(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file));
}

// The phrase file after `sql` came back from a writer's journal or log.
std::function<void(const TempDatabase&)> journalBringing(const QString& sql)
{
    return [sql](const TempDatabase& db) { writeJournalRestoring(db.file(), bytesAfter(db.file(), sql)); };
}

std::function<void(const TempDatabase&)> logBringing(const QString& sql)
{
    return [sql](const TempDatabase& db) { execLeavingLog(db.file(), sql); };
}

std::function<void(const TempDatabase&)> schemaEdit(const QString& sql)
{
    return [sql](const TempDatabase& db) { db.exec("PRAGMA writable_schema = ON; " + sql); };
}

std::function<void(const TempDatabase&)> superJournalNamed(const std::function<QByteArray(const TempDatabase&)>& name)
{
    return [name](const TempDatabase& db) { writeSuperJournalRecord(db.file(), name(db)); };
}

// A file beside the phrase file with `suffix`, which is another name of the outside file.
std::function<void(const TempDatabase&)> hardLinked(const char* suffix, const QString& before = {})
{
    return [suffix, before](const TempDatabase& db) {
        if (!before.isEmpty())
            db.exec(before);
        std::error_code error;
        std::filesystem::create_hard_link(QDir(db.dir()).filePath(OutsideFile).toStdU16String(),
                                          (db.file() + suffix).toStdU16String(), error);
        if (error)
            qFatal("cannot link beside %s", qPrintable(db.file()));
    };
}

const QString ManyViews =
    QStringLiteral("PRAGMA writable_schema = ON; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                   "i < 200000) INSERT INTO sqlite_master SELECT 'view', 'v' || i, 'v' || i, 0, 'CREATE VIEW v' || i "
                   "|| ' AS SELECT * FROM Pergs' FROM n;");
const QString GeneratedColumn =
    QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, ')', ', pesado AS "
                   "(length(hex(zeroblob(100000000)))) STORED)') WHERE name = 'Pergs';");
const QString ExpressionIndex = QStringLiteral("CREATE INDEX calculado ON Pergs(lower(Perg));");
const QString PergsAsView = QStringLiteral("DROP TABLE Pergs; CREATE VIEW Pergs AS SELECT 'Oi?' AS Perg;");

// The program's own SQL that makes a phrase file.
QString sqlSource()
{
    QString sql;
    for (const char* source : {KIVO_SQL_SCHEMA, KIVO_SQL_PHRASES}) {
        QFile file(QString::fromUtf8(source));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", source);
        sql += QString::fromUtf8(file.readAll());
    }
    return sql;
}

} // namespace

QByteArray bytesAfter(const QString& file, const QString& sql)
{
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("copia.mdb"));
    if (!QFile::copy(file, copy))
        qFatal("cannot copy %s", qPrintable(file));
    TempDatabase::execOn(copy, sql);
    return TempDatabase::bytesOf(copy);
}

void writeJournalRestoring(const QString& file, const QByteArray& original)
{
    const auto pages = static_cast<quint32>(original.size() / PageSize);
    QByteArray journal = JournalMagic + u32(pages) + u32(0) + u32(pages) + u32(SectorSize) + u32(PageSize);
    journal.resize(SectorSize, '\0');
    for (quint32 page = 0; page < pages; ++page) {
        const QByteArray data = original.mid(qint64(page) * PageSize, PageSize);
        // The record's sum: every 200th byte from the page's end, the journal's own start being 0.
        quint32 sum = 0;
        for (qint64 i = PageSize - 200; i > 0; i -= 200)
            sum += quint8(data[i]);
        journal += u32(page + 1) + data + u32(sum);
    }
    append(file + "-journal", journal);
}

void writeSuperJournalRecord(const QString& file, const QByteArray& superJournal)
{
    quint32 sum = 0;
    for (const char c : superJournal)
        sum += quint32(qint32(c));
    // A first byte that is not zero makes the journal hot; what follows it is no page of the file.
    const QByteArray junk = "\x01" + QByteArray(99, 'j');
    // The record opens with the number of the page the engine never uses, its lock page.
    append(file + "-journal", junk + u32(0x40000000 / PageSize + 1) + superJournal + u32(quint32(superJournal.size())) +
                                  u32(sum) + JournalMagic);
}

void execLeavingLog(const QString& file, const QString& sql)
{
    // A connection that turns the log on writes back what it wrote as it leaves.
    TempDatabase::execOn(file, QStringLiteral("PRAGMA journal_mode = WAL;"));
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    char* error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("SQL failed: %s", error);
    sqlite3_close(db);
}

void writeAt(const QString& file, qint64 offset, const QByteArray& bytes)
{
    QFile out(file);
    if (!out.open(QIODevice::ReadWrite) || !out.seek(offset) || out.write(bytes) != bytes.size())
        qFatal("cannot write into %s", qPrintable(file));
}

QList<StrangerCase> strangerCases()
{
    const QString refusedBeside = QStringLiteral("manda apagar o arquivo");
    const QString linked = QStringLiteral("link físico");
    const QString rebuilt = QStringLiteral("DROP TABLE Pergs; CREATE TABLE Pergs %1; INSERT INTO Pergs VALUES %2;");
    return {
        {"a journal naming a file beside it as its super-journal",
         superJournalNamed([](const TempDatabase& db) { return QDir(db.dir()).filePath(OutsideFile).toUtf8(); }),
         refusedBeside},
        {"a journal naming a super-journal by a name relative to the working folder",
         superJournalNamed([](const TempDatabase& db) {
             QDir(db.dir()).mkdir(QStringLiteral("palco"));
             QDir::setCurrent(QDir(db.dir()).filePath(QStringLiteral("palco")));
             return "../" + OutsideFile.toUtf8();
         }),
         refusedBeside},
        {"a journal naming the phrase file itself as its super-journal",
         superJournalNamed([](const TempDatabase& db) { return db.file().toUtf8(); }), refusedBeside},
        {"a hot journal that brings back a schema of 200,000 views", journalBringing(ManyViews),
         QStringLiteral("esquema grande demais")},
        {"a hot journal that brings back a stored generated column", journalBringing(GeneratedColumn),
         QStringLiteral("não é uma tabela de frases comum")},
        {"a hot journal that brings back an index over an expression", journalBringing(ExpressionIndex),
         QStringLiteral("não é uma tabela de frases comum")},
        {"a hot journal that brings back Pergs as a view", journalBringing(PergsAsView), QStringLiteral("é uma visão")},
        {"a hot journal that brings back a sound file",
         journalBringing(QStringLiteral("DELETE FROM Resps WHERE rowid > 1;")),
         {}},
        {"a write-ahead log that brings a schema of 200,000 views", logBringing(ManyViews),
         QStringLiteral("esquema grande demais")},
        {"a write-ahead log that brings a stored generated column", logBringing(GeneratedColumn),
         QStringLiteral("não é uma tabela de frases comum")},
        {"a write-ahead log that brings Pergs as a view", logBringing(PergsAsView), QStringLiteral("é uma visão")},
        {"the tables only in a write-ahead log not yet written back",
         [](const TempDatabase& db) {
             db.exec(QStringLiteral("DROP TABLE Pergs; DROP TABLE Resps; DROP TABLE Config; VACUUM;"));
             execLeavingLog(db.file(), sqlSource());
         },
         {}},
        {"a -shm that is another name of a file beside it",
         hardLinked("-shm", QStringLiteral("PRAGMA journal_mode = WAL;")), linked},
        {"a -wal that is another name of a file beside it", hardLinked("-wal"), linked},
        {"a -journal that is another name of a file beside it", hardLinked("-journal"), linked},
        {"a virtual Pergs spelled with two spaces",
         schemaEdit(QStringLiteral("DROP TABLE Pergs; CREATE VIRTUAL TABLE Pergs USING fts5(Perg); INSERT INTO Pergs "
                                   "VALUES ('Oi?'); UPDATE sqlite_master SET sql = replace(sql, 'CREATE VIRTUAL', "
                                   "'CREATE  VIRTUAL') WHERE name = 'Pergs';")),
         QStringLiteral("é uma tabela virtual")},
        {"a virtual Pergs spelled with a comment",
         schemaEdit(QStringLiteral("DROP TABLE Pergs; CREATE VIRTUAL TABLE Pergs USING fts5(Perg); INSERT INTO Pergs "
                                   "VALUES ('Oi?'); UPDATE sqlite_master SET sql = replace(sql, 'CREATE VIRTUAL', "
                                   "'CREATE/**/VIRTUAL') WHERE name = 'Pergs';")),
         QStringLiteral("é uma tabela virtual")},
        {"a Pergs without rowid behind a false entry for its key",
         schemaEdit(rebuilt.arg(QStringLiteral("(Perg TEXT PRIMARY KEY) WITHOUT ROWID"), QStringLiteral("('Oi?')")) +
                    QStringLiteral("INSERT INTO sqlite_master VALUES ('index', 'sqlite_autoindex_Pergs_1', 'Pergs', "
                                   "(SELECT rootpage FROM sqlite_master WHERE name = 'Pergs'), NULL);")),
         QStringLiteral("sem rowid")},
        {"a Pergs column named rowid",
         schemaEdit(rebuilt.arg(QStringLiteral("(Perg TEXT, rowid INTEGER)"), QStringLiteral("('Oi?', 1)"))),
         QStringLiteral("coluna chamada \"rowid\"")},
        {"a Resps column named oid",
         schemaEdit(QStringLiteral("DROP TABLE Resps; CREATE TABLE Resps (oid INTEGER, Resp TEXT); INSERT INTO Resps "
                                   "VALUES (7, 'Sim');")),
         QStringLiteral("coluna chamada \"oid\"")},
        {"a Pergs column named _rowid_",
         schemaEdit(rebuilt.arg(QStringLiteral("(Perg TEXT, _ROWID_ INTEGER)"), QStringLiteral("('Oi?', 1)"))),
         QStringLiteral("coluna chamada \"_ROWID_\"")},
        {"a Perg column that is the table's INTEGER PRIMARY KEY",
         schemaEdit(rebuilt.arg(QStringLiteral("(Perg INTEGER PRIMARY KEY)"), QStringLiteral("(1)"))),
         QStringLiteral("INTEGER PRIMARY KEY")},
        {"a schema in format 5", [](const TempDatabase& db) { writeAt(db.file(), 44, u32(5)); },
         QStringLiteral("formato mais novo do que o Kivo lê")},
        {"a false entry for a key that Pergs does not have",
         schemaEdit(QStringLiteral("INSERT INTO sqlite_master VALUES ('index', 'sqlite_autoindex_Pergs_1', 'Pergs', "
                                   "(SELECT rootpage FROM sqlite_master WHERE name = 'Pergs'), NULL);")),
         QStringLiteral("o índice sqlite_autoindex_Pergs_1 diz ser a chave")},
        {"a link to a sound phrase file",
         [](const TempDatabase& db) {
             const QString elsewhere = QDir(db.dir()).filePath(QStringLiteral("verdadeiro.mdb"));
             QFile::rename(db.file(), elsewhere);
             QFile::link(elsewhere, db.file());
         },
         QStringLiteral("link simbólico")},
    };
}

} // namespace kivo::test
