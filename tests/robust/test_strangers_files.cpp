// The phrase editor opening a stranger's phrase file with what lies beside it: the file opens, or
// a message says why not within 2 seconds, and nothing but the file's own recovery changes.
#include "editor/PhraseDocument.h"
#include "store/Connection.h"
#include "support/StrangerFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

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
};

QTEST_GUILESS_MAIN(TestStrangersFiles)

#include "test_strangers_files.moc"
