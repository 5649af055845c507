#pragma once

// Which character devices can be a card reader's port: a serial port, or the device side of a
// pseudo-terminal that stands in for one. Decided by the device number alone, before the device is
// opened, because opening and taking a terminal that is not a port does harm: a virtual console
// made raw and exclusive is a console nobody can log in on, and /dev/ptmx opens a new terminal.

#include <filesystem>
#include <optional>
#include <sys/types.h>

// True for a serial port or a pseudo-terminal's device side; false for virtual consoles, /dev/tty,
// /dev/console, /dev/ptmx and every device that is not a terminal. `sysfs` is where sysfs is
// mounted: a serial driver that has no fixed device number is known by the hardware the kernel
// shows behind its tty there.
bool IsSerialLine(dev_t device, const std::filesystem::path& sysfs = "/sys");

// The pseudo-terminal's number when `device` is the device side of one (the N of /dev/pts/N).
std::optional<unsigned> PseudoTerminalIndex(dev_t device);
