// The oracle's peak memory while its background check reads a phrase file whose header asks for
// the largest page cache there is: a very large file against the shipped one.
#include "Figures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <signal.h>
#include <stdexcept>
#include <unistd.h>

namespace kivo::bench {

namespace {

constexpr int Runs = 3;
// The check's page cache is 2 MiB; one that kept the file's pages would add hundreds.
constexpr double Target = 1.2;
// The check starts once the window has painted; a program that has read the whole file and then
// used no processor time for a second has finished it.
constexpr double AtLeastSeconds = 2;
constexpr double QuietSeconds = 1;
constexpr double TimeoutSeconds = 30;
constexpr useconds_t PollUs = 100000;

// Clock ticks the process has run, all its threads together, or -1 once it is gone.
long long cpuTicks(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The name before them, in parentheses, may hold spaces; utime and stime are the 12th and 13th
    // fields after it.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

struct Run {
    double peakMiB = 0;
    double readMiB = 0;
    double cpuSeconds = 0;
    bool wholeFileRead = false;
};

// Ends the program however its measurement ends.
struct Running {
    pid_t pid;
    ~Running()
    {
        kill(pid, SIGTERM);
        reap(pid);
    }
};

// The program started, left until its check is over, and its peak resident size read just before
// it is closed.
Run untilChecked(const QString& exe, qint64 fileBytes)
{
    const auto started = startProgram({exe.toStdString()});
    if (!started)
        throw std::runtime_error("cannot start " + exe.toStdString());
    const Running running{started->pid};
    const QString process = QString::number(running.pid);
    const auto start = Clock::now();
    auto quietSince = start;
    long long ticks = cpuTicks(running.pid);
    Run run;
    while (secondsSince(start) < TimeoutSeconds) {
        usleep(PollUs);
        const long long now = cpuTicks(running.pid);
        if (now != ticks) {
            ticks = now;
            quietSince = Clock::now();
        }
        run.wholeFileRead = procField(QStringLiteral("io"), "rchar", process) >= fileBytes;
        if (run.wholeFileRead && secondsSince(start) >= AtLeastSeconds && secondsSince(quietSince) >= QuietSeconds)
            break;
    }
    const qint64 peakKiB = procField(QStringLiteral("status"), "VmHWM", process);
    if (peakKiB < 0)
        throw std::runtime_error(exe.toStdString() + " ended before its check was over");
    run.peakMiB = static_cast<double>(peakKiB) / 1024;
    run.readMiB = static_cast<double>(procField(QStringLiteral("io"), "rchar", process)) / (1024 * 1024);
    run.cpuSeconds = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return run;
}

// The runs of one file.
struct Measured {
    std::vector<double> peakMiB, readMiB, cpuSeconds;
    bool wholeFileRead = true;

    void add(const Run& run)
    {
        peakMiB.push_back(run.peakMiB);
        readMiB.push_back(run.readMiB);
        cpuSeconds.push_back(run.cpuSeconds);
        wholeFileRead = wholeFileRead && run.wholeFileRead;
    }
};

qint64 phraseFileBytes(const QString& exe)
{
    return QFileInfo(QFileInfo(exe).dir().filePath(QStringLiteral("Kivo.mdb"))).size();
}

} // namespace

// Arguments: the figure, then the program beside the small file and the program beside the large one.
int checkMemory(const QStringList& args)
{
    if (args.size() != 3) {
        std::fprintf(stderr, "check-memory FIGURE SMALL_PROGRAM LARGE_PROGRAM\n");
        return 2;
    }
    const QString figure = args[0];
    const qint64 smallBytes = phraseFileBytes(args[1]), largeBytes = phraseFileBytes(args[2]);
    Measured small, large;
    // In turns, so that the machine's changing load falls on both alike.
    for (int i = 0; i < Runs && large.wholeFileRead; ++i) {
        small.add(untilChecked(args[1], smallBytes));
        large.add(untilChecked(args[2], largeBytes));
    }
    const double smallMiB = median(small.peakMiB), largeMiB = median(large.peakMiB);
    const double ratio = largeMiB / smallMiB;
    const double fileMiB = static_cast<double>(largeBytes) / (1024 * 1024);
    // A check cut short never met most of the file, so its peak tells little.
    const QString check =
        large.wholeFileRead
            ? QStringLiteral("the program read %1 MiB of its %2 MiB file, in %3 s of processor time")
                  .arg(number(median(large.readMiB), 0), number(fileMiB, 0), number(median(large.cpuSeconds), 2))
            : QStringLiteral("the check never finished: %1 MiB of the %2 MiB file read in %3 s")
                  .arg(number(large.readMiB.back(), 1), number(fileMiB, 1), number(TimeoutSeconds, 0));
    const QString runs = small.peakMiB.size() == 1
                             ? QStringLiteral("a single run")
                             : QStringLiteral("medians of %1 runs each").arg(small.peakMiB.size());
    printRow(figure, QStringLiteral("ratio ≤ %1").arg(Target),
             QStringLiteral("%1 (%2 MiB against %3 MiB peak resident with a %4 KiB file, %5; %6)")
                 .arg(number(ratio, 2), number(largeMiB, 1), number(smallMiB, 1),
                      number(static_cast<double>(smallBytes) / 1024, 0), runs, check),
             large.wholeFileRead && ratio <= Target);
    return 0;
}

} // namespace kivo::bench
