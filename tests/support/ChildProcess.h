#pragma once

// A program run by a test in a child process, talked to through its standard input and output,
// and killed if the test ends before it does.

#include "platform/UniqueFd.h"

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class ChildProcess {
public:
    // Where its standard error goes.
    enum class ErrorOutput {
        Ours,
        // A pipe whose reading end is closed, as when whoever started it has stopped reading: every
        // write to it fails, and raises SIGPIPE.
        Unread,
    };

    // Starts `program` with `arguments` (after its own name) and `environment` added to ours. The
    // signals that end a program by default (among them the stop signals and SIGPIPE) start at
    // their defaults and unblocked, whatever ctest or a shell set: as a desktop starts a program.
    // Throws std::runtime_error when it cannot be started.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::pair<std::string, std::string>>& environment = {},
                 ErrorOutput errorOutput = ErrorOutput::Ours);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // The next line it prints, without its line break; empty once it has ended. Bounded, so that a
    // program that never gets that far fails the test instead of hanging it.
    std::string ReadLine();

    // Everything it still prints, line by line.
    std::string Rest();

    void WriteLine(const std::string& line);
    void EndInput() { toChild_.Reset(); }

    void Send(int signal) const;

    // Its wait status, once it has ended.
    int Wait();

private:
    pid_t pid_ = -1;
    UniqueFd toChild_;
    UniqueFd fromChild_;
};
