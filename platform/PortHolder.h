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

// The first process (this one included) with a descriptor on the character device at `path`,
// whatever name it opened it by.
std::optional<PortHolder> FindPortHolder(const std::string& path);
