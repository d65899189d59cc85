#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// What a test of the store alone needs; it links the store and Qt Core, and no widget.
namespace kivo::test {

// A fresh phrase database built from the program's SQL source in a temporary folder; `extraSql`
// runs after it, so a test can shape the file that shows its fault.
class TempDatabase {
public:
    explicit TempDatabase(const QString& extraSql = {}, const QString& fileName = QStringLiteral("Kivo.mdb"));

    QString dir() const { return folder.path(); }
    QString file() const { return path; }
    // Runs SQL on the file through a connection of its own.
    void exec(const QString& sql) const { execOn(path, sql); }
    static void execOn(const QString& file, const QString& sql);
    // The first row of a query, each column as text ("<null>" for Null).
    QStringList row(const QString& sql) const;
    QByteArray bytes() const { return bytesOf(path); }
    static QByteArray bytesOf(const QString& file);

private:
    QTemporaryDir folder;
    QString path;
};

// Whether the temporary folder's file system takes two spellings of a name for one file, as
// Windows' does.
bool fileSystemIgnoresCase();

// Root writes through any file mode on Linux, so a test of a file or folder that cannot be written
// acts as another user meanwhile, who can only read it. Windows' read-only attribute holds for
// everybody, so there it does nothing.
void actAsAnotherUser(bool on);
// Whether another user may write the file, or create a file in the folder, at `path` after all:
// where nothing keeps it read-only (wine as root, a folder on Windows), a test of one cannot run.
bool writableByAnotherUser(const QString& path);

// The seed of a randomised test: KIVO_SEED when it is set, to replay a failure, else a fresh one.
quint32 testSeed();

} // namespace kivo::test
