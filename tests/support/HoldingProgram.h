#pragma once

// Another program with a device open: `sleep` with the given descriptor as its standard input, for
// as long as the object lives, as a serial terminal would have a port open.

#include <sys/types.h>

class HoldingProgram {
public:
    // Throws std::runtime_error when it cannot be started.
    explicit HoldingProgram(int fd);
    ~HoldingProgram();
    HoldingProgram(const HoldingProgram&) = delete;
    HoldingProgram& operator=(const HoldingProgram&) = delete;

    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};
