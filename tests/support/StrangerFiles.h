#pragma once

#include "support/StoreSupport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Phrase files shared by a stranger, with the files that lie beside them: what both programs must
// open, or refuse with a message, without touching anything else.
namespace kivo::test {

// A file beside the phrase file that the crafted side files aim at, which must stay as it is.
inline const QString OutsideFile = QStringLiteral("notas.txt");
inline const QByteArray OutsideBytes = "notas do show: não apagar\n";

struct StrangerCase {
    const char* name;
    // Shapes the phrase file and what lies beside it; the outside file is there already.
    std::function<void(const TempDatabase&)> craft;
    // Key words of the refusal, or empty where the file is sound and opens.
    QString told;
};

// Every case, for each program that opens a phrase file.
QList<StrangerCase> strangerCases();

// What the engine would read of the phrase file at `file` after `sql` ran on it, the file itself
// left as it was.
QByteArray bytesAfter(const QString& file, const QString& sql);
// A journal beside `file` that a writer left hot, holding `original` as the file was before it:
// recovering it rolls the file back to those bytes.
void writeJournalRestoring(const QString& file, const QByteArray& original);
// A journal beside `file` that a writer left hot, whose last record names `superJournal`, the
// journal of a transaction over several files.
void writeSuperJournalRecord(const QString& file, const QByteArray& superJournal);
// Runs `sql` on `file` in WAL mode and leaves its frames in the log, as a program that still has
// the file open, or was killed, does.
void execLeavingLog(const QString& file, const QString& sql);
// Writes `bytes` into the file at `offset`.
void writeAt(const QString& file, qint64 offset, const QByteArray& bytes);

} // namespace kivo::test
