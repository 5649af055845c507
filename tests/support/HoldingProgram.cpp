/*
 * Starts sleep with the descriptor duplicated onto its standard input, then kills and reaps it in
 * the destructor.
 */
#include "support/HoldingProgram.h"

#include <csignal>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

HoldingProgram::HoldingProgram(int fd)
{
    posix_spawn_file_actions_t files;
    ::posix_spawn_file_actions_init(&files);
    ::posix_spawn_file_actions_adddup2(&files, fd, STDIN_FILENO);
    // argv takes pointers to non-const char, so the words are arrays, not literals.
    char sleep[] = "sleep";
    char aMinute[] = "60";
    char* argv[] = {sleep, aMinute, nullptr};
    const int failed = ::posix_spawnp(&pid_, "sleep", &files, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&files);
    // posix_spawnp returns the error number itself; zero means started.
    if (failed != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start sleep");
    }
}

HoldingProgram::~HoldingProgram()
{
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}
