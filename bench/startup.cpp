// Start-up: from process start to the first paint of a named window on the display, for two
// programs run in turns, so that both see the same machine.
#include "Figures.h"

#include "shell/Application.h"
#include "store/BackgroundCheck.h"
#include "store/Database.h"
#include "windows/oracle/Form1.h"

#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTranslator>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace kivo::bench {

namespace {

constexpr int WarmUps = 5;
// Start-up on a shared machine swings by several milliseconds from one run to the next, and the
// machine's speed drifts over seconds: the ratio is measured in rounds, and the middle one is told.
constexpr int Rounds = 3;
constexpr int Runs = 41;
// Counted, a start comes out the same within a few tenths of a percent.
constexpr int InstructionRuns = 3;
constexpr int ProbeFd = 3;
constexpr int TimeoutMs = 20000;

struct Program {
    QString exe;
    QString widget;
};

// The phases of one start, in milliseconds from spawning the program, as the probe reports them.
struct Phases {
    static constexpr int Count = 5;
    static constexpr std::array<const char*, Count> Names{"libraries loaded", "application made", "window shown",
                                                          "first paint", "on screen"};
    static constexpr int OnScreen = Count - 1;
    std::array<double, Count> ms{};
};

// What the probe reports once `command`, which runs the program, has painted the program's window.
struct Painted {
    Started started;
    std::string reply;
};

Painted runToFirstPaint(const std::vector<std::string>& command, const Program& program, const QString& probe)
{
    // Closed on exec, so the child keeps only the end it is given as ProbeFd.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0 || out[1] == ProbeFd)
        throw std::runtime_error("pipe failed");
    const std::string exe = program.exe.toStdString();
    const auto started =
        startProgram(command,
                     {"LD_PRELOAD=" + probe.toStdString(), "FIRSTPAINT_WIDGET=" + program.widget.toStdString(),
                      "FIRSTPAINT_FD=" + std::to_string(ProbeFd)},
                     out[1], ProbeFd);
    close(out[1]);
    if (!started) {
        close(out[0]);
        throw std::runtime_error("cannot start " + command.front());
    }

    std::string reply;
    pollfd wait{out[0], POLLIN, 0};
    char buffer[64];
    while (poll(&wait, 1, TimeoutMs) > 0) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        reply.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    if (reply.empty())
        kill(started->pid, SIGKILL);
    reap(started->pid);
    if (reply.empty())
        throw std::runtime_error(exe + " never painted " + program.widget.toStdString());
    return {*started, reply};
}

Phases timeToFirstPaint(const Program& program, const QString& probe)
{
    const Painted painted = runToFirstPaint({program.exe.toStdString()}, program, probe);
    Phases phases;
    std::istringstream times(painted.reply);
    for (double& ms : phases.ms) {
        long long at = 0;
        if (!(times >> at) || at < painted.started.spawnedNs)
            throw std::runtime_error(program.exe.toStdString() + ": the probe's report is not understood");
        ms = static_cast<double>(at - painted.started.spawnedNs) / 1e6;
    }
    return phases;
}

// The instructions the program runs from its start to the first paint of its window on the
// display, all its threads together, as callgrind counts them. Unlike its time, the count does not
// move with the machine's load.
double instructionsToFirstPaint(const Program& program, const QString& probe)
{
    QTemporaryDir dir;
    const QString counts = dir.filePath(QStringLiteral("callgrind.out"));
    runToFirstPaint({"valgrind", "--quiet", "--tool=callgrind", "--callgrind-out-file=" + counts.toStdString(),
                     program.exe.toStdString()},
                    program, probe);
    QFile file(counts);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("callgrind wrote no counts for " + program.exe.toStdString());
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith("totals:") || line.startsWith("summary:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toDouble();
    }
    throw std::runtime_error("callgrind's counts for " + program.exe.toStdString() + " have no total");
}

double medianOf(const std::vector<Phases>& runs, int phase)
{
    std::vector<double> values;
    for (const Phases& run : runs)
        values.push_back(run.ms[static_cast<std::size_t>(phase)]);
    return median(values);
}

QString phaseList(const std::vector<Phases>& runs)
{
    QStringList phases;
    for (int i = 0; i < Phases::Count; ++i)
        phases << QStringLiteral("%1 %2").arg(QString::fromLatin1(Phases::Names[static_cast<std::size_t>(i)]),
                                              number(medianOf(runs, i), 1));
    return phases.join(QStringLiteral(", "));
}

} // namespace

// Arguments: figure, target ratio ("-" for a figure shown beside the one judged), probe library,
// then the baseline's and the program's executable and window name.
int startup(const QStringList& args)
{
    if (args.size() != 7) {
        std::fprintf(stderr, "startup FIGURE TARGET PROBE BASELINE WIDGET PROGRAM WIDGET\n");
        return 2;
    }
    const QString figure = args[0];
    const bool judged = args[1] != QLatin1String("-");
    const double target = args[1].toDouble();
    const QString targetText = judged ? QStringLiteral("ratio ≤ %1").arg(target) : QStringLiteral("—");
    const QString probe = args[2];
    const Program baseline{args[3], args[4]};
    const Program program{args[5], args[6]};

    try {
        // The first runs fill the font and file caches, which every later start finds warm.
        for (int i = 0; i < WarmUps; ++i) {
            timeToFirstPaint(baseline, probe);
            timeToFirstPaint(program, probe);
        }
        struct Round {
            std::vector<Phases> base, prog;
            double ratio = 0;
        };
        std::vector<Round> rounds(Rounds);
        for (Round& round : rounds) {
            // In turns, each first every other time, so that neither always starts on the other's heels.
            for (int i = 0; i < Runs; ++i) {
                if (i % 2 == 0) {
                    round.base.push_back(timeToFirstPaint(baseline, probe));
                    round.prog.push_back(timeToFirstPaint(program, probe));
                } else {
                    round.prog.push_back(timeToFirstPaint(program, probe));
                    round.base.push_back(timeToFirstPaint(baseline, probe));
                }
            }
            round.ratio = medianOf(round.prog, Phases::OnScreen) / medianOf(round.base, Phases::OnScreen);
        }
        std::sort(rounds.begin(), rounds.end(), [](const Round& a, const Round& b) { return a.ratio < b.ratio; });
        const Round& middle = rounds[rounds.size() / 2];
        const std::vector<Phases>& prog = middle.prog;
        const std::vector<Phases>& base = middle.base;
        const double progMs = medianOf(prog, Phases::OnScreen);
        const double baseMs = medianOf(base, Phases::OnScreen);
        const double ratio = middle.ratio;
        printRow(figure, targetText,
                 QStringLiteral("%1 (%2 ms against %3 ms, medians of %4 runs each, the middle of %5 rounds "
                                "reading %6 to %7)")
                     .arg(number(ratio, 2), number(progMs, 1), number(baseMs, 1))
                     .arg(Runs)
                     .arg(Rounds)
                     .arg(number(rounds.front().ratio, 2), number(rounds.back().ratio, 2)),
                 !judged || ratio <= target);
        // Where the time goes: each phase's median, counted from the spawn, for both.
        printRow(figure + QStringLiteral(", phases"), QStringLiteral("—"),
                 QStringLiteral("ms from the start: %1; against %2").arg(phaseList(prog), phaseList(base)), true);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(figure), error.what());
        printRow(figure, targetText, QStringLiteral("not measured: %1").arg(QString::fromUtf8(error.what())), false);
        return 1;
    }
    return 0;
}

// The same comparison by the instructions run to the first paint. Arguments as for startup().
int startupInstructions(const QStringList& args)
{
    if (args.size() != 7) {
        std::fprintf(stderr, "startup-instructions FIGURE TARGET PROBE BASELINE WIDGET PROGRAM WIDGET\n");
        return 2;
    }
    const QString figure = args[0];
    const double target = args[1].toDouble();
    const QString probe = args[2];
    const Program baseline{args[3], args[4]};
    const Program program{args[5], args[6]};
    // Every Qt program reads the whole font list as it starts: the count grows with it.
    const auto families = QFontDatabase::families().size();
    try {
        std::vector<double> base, prog, ratios;
        for (int i = 0; i < InstructionRuns; ++i) {
            base.push_back(instructionsToFirstPaint(baseline, probe));
            prog.push_back(instructionsToFirstPaint(program, probe));
            ratios.push_back(prog.back() / base.back());
        }
        const double ratio = median(prog) / median(base);
        const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
        printRow(figure, QStringLiteral("ratio ≤ %1").arg(target),
                 QStringLiteral("%1 (%2 M instructions against %3 M, medians of %4 runs each, one by one reading %5 "
                                "to %6; %7 font families installed)")
                     .arg(number(ratio, 3), number(median(prog) / 1e6, 1), number(median(base) / 1e6, 1))
                     .arg(InstructionRuns)
                     .arg(number(*lowest, 3), number(*highest, 3))
                     .arg(families),
                 ratio <= target);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(figure), error.what());
        printRow(figure, QStringLiteral("ratio ≤ %1").arg(target),
                 QStringLiteral("not measured: %1").arg(QString::fromUtf8(error.what())), false);
        return 1;
    }
    return 0;
}

namespace {

constexpr int StepRuns = 31;

// Milliseconds of one run of `step`, median of StepRuns.
double stepMs(const std::function<void()>& step)
{
    std::vector<double> times;
    for (int i = 0; i < StepRuns; ++i) {
        const auto start = Clock::now();
        step();
        times.push_back(secondsSince(start) * 1000);
    }
    return median(times);
}

} // namespace

// The steps of the oracle's start-up, each timed alone in this process on the phrase file given,
// so that a slow start-up can be traced to its step. Arguments: the phrase file.
int startupSteps(const QStringList& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "startup-steps DATABASE\n");
        return 2;
    }
    const std::string file = args[0].toStdString();
    struct Step {
        QString name;
        std::function<void()> run;
    };
    const std::vector<Step> steps = {
        {QStringLiteral("Qt's Portuguese catalogue loaded"),
         [] {
             QTranslator translator;
             if (!translator.load(QStringLiteral(":/translations/qtbase_pt_BR.qm")))
                 throw std::runtime_error("the catalogue is missing");
         }},
        {QStringLiteral("the look applied (style and font stand-ins)"), [] { applyPlatformLook(); }},
        {QStringLiteral("the file accepted and opened, its protections set"), [&] { store::Database database(file); }},
        {QStringLiteral("the tables checked and the first rows read"),
         [&, database = store::Database(file)] { Form1::firstRecords(database); }},
        {QStringLiteral("the background check's thread started"),
         [&] {
             // Ended at once, which stops the check; its start is what the window waits for.
             store::BackgroundCheck check(file, [](const auto&) {});
         }},
    };
    double total = 0;
    for (const Step& step : steps) {
        const double ms = stepMs(step.run);
        total += ms;
        printRow(QStringLiteral("start-up step: %1").arg(step.name), QStringLiteral("—"),
                 QStringLiteral("%1 ms (median of %2 runs)").arg(number(ms, 3)).arg(StepRuns), true);
    }
    printRow(QStringLiteral("start-up steps together"), QStringLiteral("—"),
             QStringLiteral("%1 ms").arg(number(total, 3)), true);
    return 0;
}

} // namespace kivo::bench
