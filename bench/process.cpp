// Programs under measurement, each started in a process group of its own.
#include "Figures.h"

#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kivo::bench {

namespace {

constexpr int LeftoverWaitMs = 2000;

} // namespace

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::optional<Started> startProgram(const std::vector<std::string>& command,
                                    const std::vector<std::string>& environment, int handed, int as)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = command;
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (handed != -1)
        posix_spawn_file_actions_adddup2(&actions, handed, as);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    // A group of its own, so that what the program started can be waited for too.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    Started started;
    started.spawnedNs = monotonicNs();
    const int rc = posix_spawnp(&started.pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0)
        return std::nullopt;
    return started;
}

void reap(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    // Without a session bus, each Qt program starts a helper that asks the display for one; the
    // next start would share the machine with it.
    for (int waited = 0; waited < LeftoverWaitMs && kill(-pid, 0) == 0; ++waited)
        usleep(1000);
}

} // namespace kivo::bench
