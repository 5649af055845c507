#pragma once

// Why a serial port could not be opened, as what is known about it: the kind of problem and the
// facts that tell the user what to do about it. The sentence the user reads is made above this
// layer, in the interface's language (see desk/PortFailureText.h).

#include "platform/Error.h"

#include <cstdint>
#include <string>
#include <vector>

enum class PortOpenProblem {
    NoName,             // the port name is empty
    Missing,            // no such device
    NoPermission,       // the user may not open it
    Busy,               // another program holds it
    NotASerialDevice,   // a file, a folder, a FIFO, a socket, /dev/null, a virtual console ...
    LineNotConfigured,  // opened, but the driver refused the line settings
    OtherDevice,        // the name leads to another device than the one asked for
    Other,
};

// A process that has a port open.
struct PortHolder {
    std::int64_t pid;
    std::string program;  // the process's command name

    friend bool operator==(const PortHolder&, const PortHolder&) = default;
};

struct PortOpenFailure {
    PortOpenProblem problem = PortOpenProblem::Other;
    // The device the port name led to.
    std::string path;
    // NoPermission: the group whose members may open it, when the user is not one of them.
    std::string group;
    // Busy: who has it open, as far as can be seen; none when they are hidden from us.
    std::vector<PortHolder> holders;
    // Other: the system's own words for the error.
    std::string systemText;
};

// Explains the system's `error` (see SystemError) met while opening or taking the device at `path`,
// looking at the device for what the error alone cannot say: the group that would grant access,
// the programs that hold it.
PortOpenFailure ExplainPortError(const std::string& path, const Error& error);

// The port name is empty: there is nothing to open.
PortOpenFailure NoPortName();

PortOpenFailure LineNotConfigured(const std::string& path);
PortOpenFailure NotASerialDevice(const std::string& path);
PortOpenFailure OtherDeviceUnderName(const std::string& path);
PortOpenFailure PortBusy(const std::string& path, std::vector<PortHolder> holders);
