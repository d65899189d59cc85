// A save killed at any moment leaves a sound file whose Config row is wholly the old look or
// wholly the new one. The test runs itself as the saving program and kills it with SIGKILL at
// random moments of the save; set KIVO_SEED to replay a run.
#include "store/Appearance.h"
#include "support/StoreSupport.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace kivo;
using namespace std::chrono;
using kivo::test::TempDatabase;

namespace {

constexpr std::string_view ChildFlag = "--save-and-wait";
const char* ConfigColumns = "lbl1font, lbl1caption, lbl1cor, txtFont, txtCor, cmdCaption, lbl1sublinhado, lbl1bold, "
                            "lbl1italic, txtbold, Txtitalic";

// Two looks that differ in every field, so half a save could not pass for either.
store::Appearance look(bool second)
{
    if (!second)
        return {"Liberation Sans",
                "  Pergunte ao oráculo  ",
                16777215,
                "Liberation Serif",
                -2147483640,
                "&Pergunta...",
                false,
                true,
                false,
                true,
                false};
    return {"Liberation Mono",
            "Faça aqui a sua Pergunta...",
            255,
            "DejaVu Sans",
            65280,
            "&Responda",
            true,
            false,
            true,
            false,
            true};
}

QStringList asRow(const store::Appearance& a)
{
    auto flag = [](bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); };
    return {QString::fromStdString(*a.lbl1font),
            QString::fromStdString(*a.lbl1caption),
            QString::number(a.lbl1cor),
            QString::fromStdString(*a.txtFont),
            QString::number(a.txtCor),
            QString::fromStdString(*a.cmdCaption),
            flag(a.lbl1sublinhado),
            flag(a.lbl1bold),
            flag(a.lbl1italic),
            flag(a.txtbold),
            flag(a.Txtitalic)};
}

int pauseBeforeCommitMicros = 0;

void pauseBeforeCommit()
{
    std::this_thread::sleep_for(microseconds(pauseBeforeCommitMicros));
}

// The saving program: opens its connection, says "R", saves, says "D", then waits to be killed.
int saveAndWait(const char* folder, const char* which, const char* pauseMicros)
{
    pauseBeforeCommitMicros = std::atoi(pauseMicros);
    store::Dynaset::setBeforeCommitHook(pauseBeforeCommit);
    store::AppearanceWriter writer(folder);
    if (write(STDOUT_FILENO, "R", 1) != 1)
        return 1;
    writer.save(look(std::string_view(which) == "2"));
    if (write(STDOUT_FILENO, "D", 1) != 1)
        return 1;
    for (;;)
        pause();
}

// The file as the next program to open it finds it: a connection that may write rolls back a
// journal left by the killed save, then the file is checked and its row read.
struct Found {
    QString integrity;
    QStringList row;
};

Found inspect(const QString& file)
{
    Found found;
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        found.integrity += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    const QByteArray query = QByteArray("SELECT ") + ConfigColumns + " FROM Config ORDER BY rowid LIMIT 1";
    sqlite3_prepare_v2(db, query.constData(), -1, &statement, nullptr);
    if (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            found.row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return found;
}

// One run of the saving program, killed `killAfter` after it said "R", or once it said "D"; the
// time from "R" to "D" when it got that far.
struct Run {
    bool finished = false;
    microseconds saveTime{0};
};

Run saveKilledAfter(const QString& folder, bool second, std::optional<microseconds> killAfter, int pauseMicros)
{
    int out[2];
    if (pipe(out) != 0)
        qFatal("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const QByteArray self = QCoreApplication::applicationFilePath().toUtf8();
    const QByteArray dir = folder.toUtf8();
    const QByteArray pause = QByteArray::number(pauseMicros);
    char* argv[] = {const_cast<char*>(self.constData()),  const_cast<char*>(ChildFlag.data()),
                    const_cast<char*>(dir.constData()),   const_cast<char*>(second ? "2" : "1"),
                    const_cast<char*>(pause.constData()), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self.constData(), &actions, nullptr, argv, environ) != 0)
        qFatal("cannot start the saving program");
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    Run run;
    char said = 0;
    if (read(out[0], &said, 1) == 1 && said == 'R') {
        const auto ready = steady_clock::now();
        if (killAfter) {
            std::this_thread::sleep_for(*killAfter);
            kill(child, SIGKILL);
        }
        if (read(out[0], &said, 1) == 1 && said == 'D') {
            run.finished = true;
            run.saveTime = duration_cast<microseconds>(steady_clock::now() - ready);
        }
        kill(child, SIGKILL);
    } else {
        kill(child, SIGKILL);
    }
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return run;
}

} // namespace

class TestInterruptedSave : public QObject {
    Q_OBJECT
private slots:
    void killedSaveLeavesTheOldRowOrTheNew()
    {
        const quint32 seed = test::testSeed();
        std::mt19937 random(seed);
        const QByteArray replay = "replay with KIVO_SEED=" + QByteArray::number(seed);

        TempDatabase db;
        store::AppearanceWriter(db.dir().toStdString()).save(look(false));
        const QStringList rows[] = {asRow(look(false)), asRow(look(true))};
        QCOMPARE(inspect(db.file()).row, rows[0]);

        // How long a save takes here, so that the kills spread over the whole of it.
        std::vector<microseconds> times;
        bool second = true;
        for (int i = 0; i < 5; ++i, second = !second) {
            const Run run = saveKilledAfter(db.dir(), second, std::nullopt, 0);
            QVERIFY(run.finished);
            times.push_back(run.saveTime);
        }
        std::sort(times.begin(), times.end());
        const microseconds saveTime = times[times.size() / 2];
        const QString journal = db.file() + QStringLiteral("-journal");

        // A third of the runs also stand still before the commit, with the transaction open.
        const int pause = int(saveTime.count()) + 2000;
        int old = 0, fresh = 0, cutInside = 0;
        for (int i = 0; i < 240; ++i) {
            const bool paused = random() % 3 == 0;
            const auto span = saveTime + microseconds(paused ? pause : 0);
            const microseconds killAfter(std::uniform_int_distribution<long>(0, span.count() * 5 / 4)(random));
            saveKilledAfter(db.dir(), second, killAfter, paused ? pause : 0);
            cutInside += QFile::exists(journal);
            const Found found = inspect(db.file());
            const QByteArray where = "run " + QByteArray::number(i) + ", killed after " +
                                     QByteArray::number(qint64(killAfter.count())) + " µs; " + replay;
            QVERIFY2(found.integrity == QStringLiteral("ok"), where + ": " + found.integrity.toUtf8());
            const bool isOld = found.row == rows[!second];
            const bool isNew = found.row == rows[second];
            QVERIFY2(isOld || isNew, where + ": " + found.row.join('|').toUtf8());
            old += isOld;
            fresh += isNew;
            if (isNew)
                second = !second;
        }
        qInfo("a save takes %lld µs here; of 240 kills, %d left the old row, %d the new one, %d cut a transaction",
              qint64(saveTime.count()), old, fresh, cutInside);
        // Otherwise the kills missed the save altogether and proved nothing.
        QVERIFY2(old > 0 && fresh > 0 && cutInside > 0, replay);
    }
};

int main(int argc, char** argv)
{
    if (argc == 5 && argv[1] == ChildFlag)
        return saveAndWait(argv[2], argv[3], argv[4]);
    QCoreApplication app(argc, argv);
    TestInterruptedSave test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_interrupted_save.moc"
