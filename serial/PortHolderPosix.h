#pragma once

// Which processes have a device open, as far as /proc lets us see: the descriptors of other users'
// processes are hidden from anyone but root, so an unprivileged user sees only their own programs.

#include "serial/PortOpenFailure.h"

#include <string>
#include <sys/types.h>
#include <vector>

// The processes with a descriptor on the character device numbered `device`, whatever name they
// opened it by, in the order of their process ids; this process among them when it has the device
// open itself. For a pseudo-terminal's device side, a process that also holds its master side is
// not among them: that process is the other end of the line, as the reader is at the end of a
// serial cable, not a program that competes for the bytes.
std::vector<PortHolder> FindPortHolders(dev_t device);

// Those of `holders` that are not this process.
std::vector<PortHolder> OtherThanOurselves(std::vector<PortHolder> holders);

// Those who hold the device at `path`: the other processes when there are any, else this one when
// it has the device open itself.
std::vector<PortHolder> PortHoldersOf(const std::string& path);
