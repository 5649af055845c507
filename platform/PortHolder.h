#pragma once

// Which process has a device open, as far as /proc lets us see: other users' processes are
// hidden from anyone but root.

#include <optional>
#include <string>
#include <sys/types.h>

struct PortHolder {
    pid_t pid;
    std::string program;  // the process's command name
};

// A process with a descriptor on the character device at `path`, whatever name it opened it by:
// another process when there is one, else this one when it has the device open itself.
std::optional<PortHolder> FindPortHolder(const std::string& path);
