#pragma once

// Why a serial port could not be opened, told so that the user knows what to do about it.

#include "platform/PortHolder.h"

#include <string>
#include <vector>

enum class PortOpenProblem {
    Missing,            // no such device, or no name at all
    NoPermission,       // the user may not open it
    Busy,               // another program holds it
    NotASerialDevice,   // a file, a folder, a FIFO, a socket, /dev/null, a virtual console ...
    LineNotConfigured,  // opened, but the driver refused the line settings
    Other,
};

struct PortOpenFailure {
    PortOpenProblem problem = PortOpenProblem::Other;
    // One sentence in the interface's language that names the device, e.g. "Brak uprawnień do
    // /dev/ttyUSB0: użytkownik nie należy do grupy dialout".
    std::string reason;
};

// Explains an error (an errno value) met while opening or taking the device at `path`, looking at
// the device for what errno alone cannot say: the group that would grant access, the program that
// holds it.
PortOpenFailure ExplainPortError(const std::string& path, int error);

PortOpenFailure LineNotConfigured(const std::string& path);

PortOpenFailure NotASerialDevice(const std::string& path);

// A port that `holders` have open: "Port … jest zajęty przez program … (PID …)", or by several.
// Without any, they are hidden from us: "… przez inny program".
PortOpenFailure PortBusy(const std::string& path, const std::vector<PortHolder>& holders);
