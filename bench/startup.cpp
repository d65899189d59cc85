// Start-up: from process start to the first paint of a named window on the display, for two
// programs run in turns, so that both see the same machine.
#include "Figures.h"

#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kivo::bench {

namespace {

constexpr int WarmUps = 3;
constexpr int Runs = 25;
constexpr int ProbeFd = 3;
constexpr int TimeoutMs = 20000;

struct Program {
    QString exe;
    QString widget;
};

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds from spawning the program to its first paint, as the preloaded probe reports it.
double timeToFirstPaint(const Program& program, const QString& probe)
{
    // Closed on exec, so the child keeps only the end it is given as ProbeFd.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0 || out[1] == ProbeFd)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back("LD_PRELOAD=" + probe.toStdString());
    env.push_back("FIRSTPAINT_WIDGET=" + program.widget.toStdString());
    env.push_back("FIRSTPAINT_FD=" + std::to_string(ProbeFd));
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = program.exe.toStdString();
    char* argv[] = {exe.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], ProbeFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    const long long start = monotonicNs();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + exe);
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
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (reply.empty())
        throw std::runtime_error(exe + " never painted " + program.widget.toStdString());
    return static_cast<double>(std::stoll(reply) - start) / 1e6;
}

} // namespace

// Arguments: figure, target ratio, probe library, then the baseline's and the program's
// executable and window name.
int startup(const QStringList& args)
{
    if (args.size() != 7) {
        std::fprintf(stderr, "startup FIGURE TARGET PROBE BASELINE WIDGET PROGRAM WIDGET\n");
        return 2;
    }
    const QString figure = args[0];
    const double target = args[1].toDouble();
    const QString probe = args[2];
    const Program baseline{args[3], args[4]};
    const Program program{args[5], args[6]};

    try {
        // The first runs fill the font and file caches, which every later start finds warm.
        for (int i = 0; i < WarmUps; ++i) {
            timeToFirstPaint(baseline, probe);
            timeToFirstPaint(program, probe);
        }
        std::vector<double> base, prog;
        for (int i = 0; i < Runs; ++i) {
            base.push_back(timeToFirstPaint(baseline, probe));
            prog.push_back(timeToFirstPaint(program, probe));
        }
        const double ratio = median(prog) / median(base);
        printRow(figure, QStringLiteral("ratio ≤ %1").arg(target),
                 QStringLiteral("%1 (%2 ms against %3 ms, medians of %4 runs each)")
                     .arg(number(ratio, 2), number(median(prog), 1), number(median(base), 1))
                     .arg(Runs),
                 ratio <= target);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(figure), error.what());
        printRow(figure, QStringLiteral("ratio ≤ %1").arg(target),
                 QStringLiteral("not measured: %1").arg(QString::fromUtf8(error.what())), false);
        return 1;
    }
    return 0;
}

} // namespace kivo::bench
