/*
 * Runs a program through posix_spawn with pipes on its standard input and output, so that a test
 * can write lines to it, read lines from it, signal it and collect its wait status. The
 * constructor settles the child's descriptors, signal state, arguments and environment before the
 * start; after that, everything goes through the two pipe ends and the process id kept here.
 * Wait() gives up that id, so Send() belongs before it, and the destructor then has nothing left
 * to kill.
 */
#include "support/ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The spawn attributes and file actions, released however the start ends.
struct SpawnSetup {
    SpawnSetup()
    {
        ::posix_spawn_file_actions_init(&files);
        ::posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&files);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
};

std::pair<UniqueFd, UniqueFd> Pipe()
{
    int ends[2];
    // Close-on-exec keeps these ends out of the child, where only the copies made by dup2 stay
    // open. If the child inherited the writing end of its own input, EndInput() would bring it no
    // end of file.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& environment,
                           ErrorOutput errorOutput)
{
    // childInput and childOutput close in this process when the constructor returns. With
    // childOutput still open here, ReadLine() would find no end of file after the child has gone.
    auto [childInput, toChild] = Pipe();
    auto [fromChild, childOutput] = Pipe();
    toChild_ = std::move(toChild);
    fromChild_ = std::move(fromChild);
    UniqueFd childError;
    if (errorOutput == ErrorOutput::Unread)
        childError = Pipe().second;  // the reading end closes here

    SpawnSetup setup;
    ::posix_spawn_file_actions_adddup2(&setup.files, childInput.Get(), STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&setup.files, childOutput.Get(), STDOUT_FILENO);
    if (childError.Valid())
        ::posix_spawn_file_actions_adddup2(&setup.files, childError.Get(), STDERR_FILENO);
    sigset_t none;
    ::sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&setup.attributes, &none);
    // Exec keeps an ignored signal ignored, so unblocking alone would not be enough.
    sigset_t ending = none;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGPIPE})
        ::sigaddset(&ending, signal);
    ::posix_spawnattr_setsigdefault(&setup.attributes, &ending);
    ::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // argv points into these strings, so the vector must be complete before the pointers are
    // taken: growing it could move them.
    std::vector<std::string> strings = {program};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : strings)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<std::string> variables;
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view inherited(*variable);
        bool overridden = false;
        // The "=" is part of the match: overriding PATH drops "PATH=/bin" but keeps "PATHEXT=x".
        for (const auto& [name, value] : environment)
            overridden = overridden || inherited.starts_with(name + "=");
        if (!overridden)
            envp.push_back(*variable);
    }
    envp.push_back(nullptr);

    const int failed =
        ::posix_spawn(&pid_, program.c_str(), &setup.files, &setup.attributes, argv.data(), envp.data());
    if (failed != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + program);
    }
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::string ChildProcess::ReadLine()
{
    std::string line;
    pollfd readable{.fd = fromChild_.Get(), .events = POLLIN, .revents = 0};
    char c = 0;
    // Reading one byte at a time leaves what follows the line break in the pipe for the next call.
    // The 30 seconds apply to each byte, not to the line; on a timeout, an end of file or a failed
    // read, what has come so far is returned.
    while (::poll(&readable, 1, 30'000) > 0 && ::read(fromChild_.Get(), &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

std::string ChildProcess::Rest()
{
    std::string rest;
    for (std::string line = ReadLine(); !line.empty(); line = ReadLine())
        rest += line + "\n";
    return rest;
}

void ChildProcess::WriteLine(const std::string& line)
{
    const std::string bytes = line + "\n";
    if (::write(toChild_.Get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot write to the child process");
}

void ChildProcess::Send(int signal) const { ::kill(pid_, signal); }

int ChildProcess::Wait()
{
    int status = -1;
    ::waitpid(pid_, &status, 0);
    // Once collected, the id may be given to another process, which the destructor must not kill.
    pid_ = -1;
    return status;
}
