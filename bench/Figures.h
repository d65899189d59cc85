#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

namespace kivo::bench {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start);
double median(std::vector<double> values);
// The value below which the share `fraction` of the values lie.
double percentile(std::vector<double> values, double fraction);
QString number(double value, int decimals);

// One line of the results table, as Markdown: the figure, its target, the measured median with
// what it was made of, and whether the target is met.
void printRow(const QString& figure, const QString& target, const QString& measured, bool met);

// Each figure reads its arguments and prints its rows; the exit status is 0 unless it could not
// be measured at all.
int startup(const QStringList& args);
int startupSteps(const QStringList& args);
int cursorMove(const QStringList& args);
int revealTiming(const QStringList& args);
int memory(const QStringList& args);
int wizardActivation(const QStringList& args);
int editorFigures(const QStringList& args);
// The editor open and idle in a process of its own; prints its resident size in KiB.
int editorAtRest(const QStringList& args);

} // namespace kivo::bench
