// The phrase editor opening a stranger's phrase file with what lies beside it: the file opens, or
// a message says why not within 2 seconds, and nothing but the file's own recovery changes.
#include "editor/PhraseDocument.h"
#include "store/BackgroundCheck.h"
#include "store/Connection.h"
#include "store/Gate.h"
#include "support/StrangerFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

#include <atomic>
#include <functional>

using namespace kivo;
using kivo::test::StrangerCase;
using kivo::test::TempDatabase;

Q_DECLARE_METATYPE(std::function<void(const TempDatabase&)>)

namespace {

// Each file of the folder by name, with its bytes.
QMap<QString, QByteArray> folderOf(const QString& dir)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo& file : QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        files.insert(file.fileName(), file.isFile() && !file.isSymLink() ? TempDatabase::bytesOf(file.filePath())
                                                                         : QByteArray("not a file"));
    return files;
}

// The first question of the file as the editor opens it, or its refusal.
QString openedInTheEditor(const QString& file)
{
    try {
        editor::PhraseDocument document(file);
        return document.model(store::PhraseTable::Pergs)
            .data(document.model(store::PhraseTable::Pergs).index(0, 0))
            .toString();
    } catch (const store::StoreError& error) {
        return QString::fromStdString(error.what());
    }
}

} // namespace

class TestStrangersFiles : public QObject {
    Q_OBJECT
private slots:
    void eachCase_data()
    {
        QTest::addColumn<std::function<void(const TempDatabase&)>>("craft");
        QTest::addColumn<QString>("told");
        for (const StrangerCase& stranger : test::strangerCases())
            QTest::newRow(stranger.name) << stranger.craft << stranger.told;
    }

    void eachCase()
    {
        QFETCH(std::function<void(const TempDatabase&)>, craft);
        QFETCH(QString, told);
        const QString working = QDir::currentPath();
        TempDatabase db;
        const QString outside = QDir(db.dir()).filePath(test::OutsideFile);
        {
            QFile file(outside);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(test::OutsideBytes);
        }
        craft(db);
        const auto before = folderOf(db.dir());

        QElapsedTimer opening;
        opening.start();
        QString refusal;
        try {
            editor::PhraseDocument document(db.file());
            QVERIFY(document.model(store::PhraseTable::Pergs).rowCount() > 0);
        } catch (const store::StoreError& error) {
            refusal = QString::fromStdString(error.what());
        }
        QDir::setCurrent(working);

        QVERIFY2(QFile::exists(outside), "the file beside was deleted");
        QCOMPARE(TempDatabase::bytesOf(outside), test::OutsideBytes);
        if (told.isEmpty()) {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            return;
        }
        QVERIFY2(opening.elapsed() < 2000, qPrintable(QString::number(opening.elapsed())));
        QVERIFY2(refusal.contains(told), qPrintable(refusal));
        QVERIFY2(refusal.contains(db.file()), qPrintable(refusal));
        QVERIFY(folderOf(db.dir()) == before);
    }

    // A file whose header asks for a cache of every page, opened and checked whole: the engine
    // keeps the cache that the program sets, far below the file's size.
    void aLargeFileKeepsTheProgramsCache()
    {
        TempDatabase db(QStringLiteral("CREATE TABLE Lixo (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                       "FROM n WHERE i < 100) INSERT INTO Lixo SELECT randomblob(1000000) FROM n;"));
        test::writeAt(db.file(), 48, QByteArray::fromHex("7fffffff"));
        store::gate::vfs();
        sqlite3_int64 before = 0;
        sqlite3_int64 peak = 0;
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &before, &peak, 1);
        {
            editor::PhraseDocument document(db.file());
            std::atomic<bool> sound = false;
            std::atomic<bool> done = false;
            {
                store::BackgroundCheck check(db.file().toStdString(),
                                             [&](const std::optional<store::StoreError>& found) {
                                                 sound = !found;
                                                 done = true;
                                             });
                QVERIFY(QTest::qWaitFor([&] { return done.load(); }, 20000));
            }
            QVERIFY(sound);
        }
        sqlite3_int64 now = 0;
        sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &peak, 0);
        constexpr sqlite3_int64 Near = 16 * 1024 * 1024;
        QVERIFY2(peak - before < Near, qPrintable(QStringLiteral("%1 bytes at the peak").arg(peak - before)));
        QVERIFY2(QFileInfo(db.file()).size() > 4 * Near, qPrintable(QString::number(QFileInfo(db.file()).size())));
    }

    // Deeper than the engine's own limit of 512 bytes a path, still a path the user may open.
    void aFileInAFolderOfALongPathOpens()
    {
        TempDatabase db;
        QString folder = db.dir();
        while (folder.toUtf8().size() <= 600)
            folder += QStringLiteral("/pasta de frases do espetáculo de mágica número %1").arg(folder.size());
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/Kivo.mdb");
        QVERIFY(QFile::copy(db.file(), file));
        QCOMPARE(openedInTheEditor(file), db.row(QStringLiteral("SELECT Perg FROM Pergs ORDER BY rowid")).value(0));
    }

    // A folder the user may list but not enter: its files are there, and cannot be reached.
    void aFolderThatCannotBeEnteredIsToldSo()
    {
        TempDatabase db;
        QVERIFY(QFile::setPermissions(db.dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                    QFile::ReadGroup | QFile::ReadOther));
        test::actAsAnotherUser(true);
        const QString file = QString::fromStdString(store::phraseFile(db.dir().toStdString()).string());
        const QString told = openedInTheEditor(file);
        test::actAsAnotherUser(false);
        QVERIFY(QFile::setPermissions(db.dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY2(told.contains(QStringLiteral("não pode ser aberta: o sistema não dá permissão para entrar nela")),
                 qPrintable(told));
    }
};

QTEST_GUILESS_MAIN(TestStrangersFiles)

#include "test_strangers_files.moc"
