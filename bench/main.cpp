// The benchmark harness: one figure per run, named by the first argument.
#include "Figures.h"

#include "shell/Application.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <string>

namespace kivo::bench {

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    return percentile(std::move(values), 0.5);
}

// Interpolates linearly between the two nearest ranks of a sorted copy, so the caller's order
// survives. The fraction must lie between 0 and 1. For {1, 2, 4, 8} at 0.5, `at` is 1.5 and the
// result is 2 + (4 - 2) * 0.5 = 3.
double percentile(std::vector<double> values, double fraction)
{
    // An empty vector would make the unsigned size() - 1 wrap round. NaN fails a test such as
    // `late < 0.010`, so nothing measured never counts as a target met.
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const double at = fraction * static_cast<double>(values.size() - 1);
    const auto below = static_cast<size_t>(std::floor(at));
    // At fraction 1.0 `below` is already the last index; the clamp keeps `above` inside the
    // vector.
    const auto above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Gives the first number after the field's colon and drops the unit: "VmRSS:   5120 kB" yields
// 5120. An unreadable file and an absent field both yield -1, so callers test for a negative.
qint64 procField(const QString& file, const QByteArray& field, const QString& process)
{
    QFile status(QStringLiteral("/proc/%1/%2").arg(process, file));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void printRow(const QString& figure, const QString& target, const QString& measured, bool met)
{
    QTextStream(stdout) << "| " << figure << " | " << target << " | " << measured << " | "
                        << (met ? QStringLiteral("yes") : QStringLiteral("**no**")) << " |\n";
}

} // namespace kivo::bench

int main(int argc, char** argv)
{
    using namespace kivo::bench;
    struct Figure {
        bool showsWindows;
        int (*run)(const QStringList&);
    };
    // startup-instructions needs the application object because it counts the font families in
    // this process; startup only times child processes.
    const std::map<std::string, Figure> figures = {
        {"startup", {false, startup}},           {"startup-instructions", {true, startupInstructions}},
        {"startup-steps", {true, startupSteps}}, {"cursor", {false, cursorMove}},
        {"reveal", {true, revealTiming}},        {"memory", {true, memory}},
        {"check-memory", {false, checkMemory}},  {"wizard", {true, wizardActivation}},
        {"editor", {false, editorFigures}},      {"editor-rest", {false, editorAtRest}},
    };
    // argc is tested first, as argv[1] is null when no argument is given.
    const auto figure = argc > 1 ? figures.find(argv[1]) : figures.end();
    if (figure == figures.end()) {
        std::fprintf(stderr,
                     "usage: %s startup|startup-instructions|startup-steps|cursor|reveal|memory|check-memory|"
                     "wizard|editor ARGS...\n",
                     argv[0]);
        return 2;
    }
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    try {
        if (!figure->second.showsWindows)
            return figure->second.run(args);
        // The program's own application object, so the forms get the program's look and fonts.
        kivo::Application app(argc, argv);
        return figure->second.run(args);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.what());
        // A failed figure still leaves a row, marked as not met.
        printRow(QString::fromUtf8(argv[1]), QStringLiteral("—"),
                 QStringLiteral("not measured: %1").arg(QString::fromUtf8(error.what())), false);
        return 1;
    }
}
