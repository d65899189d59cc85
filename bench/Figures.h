#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kivo::bench {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start);
double median(std::vector<double> values);
// The value below which the share `fraction` of the values lie.
double percentile(std::vector<double> values, double fraction);
QString number(double value, int decimals);

// The number after "FIELD:" in /proc/PROCESS/FILE, or -1: in "status", VmRSS (resident now) and
// VmHWM (the peak) in KiB; in "io", rchar, the bytes read.
qint64 procField(const QString& file, const QByteArray& field, const QString& process = QStringLiteral("self"));

long long monotonicNs();

// A program started in a process group of its own, its standard output discarded.
struct Started {
    pid_t pid = 0;
    long long spawnedNs = 0; // just before the spawn, by monotonicNs
};
// `command` is the program and its arguments; `environment` is added to this process's; `handed`,
// unless -1, becomes the program's descriptor `as`.
std::optional<Started> startProgram(const std::vector<std::string>& command,
                                    const std::vector<std::string>& environment = {}, int handed = -1, int as = -1);
// Waits for the program's end, then a while for what it started.
void reap(pid_t pid);

// One line of the results table, as Markdown: the figure, its target, the measured median with
// what it was made of, and whether the target is met.
void printRow(const QString& figure, const QString& target, const QString& measured, bool met);

// Each figure reads its arguments and prints its rows; the exit status is 0 unless it could not
// be measured at all.
int startup(const QStringList& args);
int startupInstructions(const QStringList& args);
int startupSteps(const QStringList& args);
int cursorMove(const QStringList& args);
int revealTiming(const QStringList& args);
int memory(const QStringList& args);
int checkMemory(const QStringList& args);
int wizardActivation(const QStringList& args);
int editorFigures(const QStringList& args);
// The editor open and idle in a process of its own; prints its resident size in KiB.
int editorAtRest(const QStringList& args);

} // namespace kivo::bench
