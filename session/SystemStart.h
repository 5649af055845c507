#pragma once

// Whether this program starts when the user logs in, kept where the system keeps it: an XDG
// autostart entry ($XDG_CONFIG_HOME/autostart/, ~/.config/autostart/) on Linux, a value of the
// user's Run key on Windows. Each names the executable where it is.

#include "platform/FilePath.h"
#include "platform/Result.h"

#include <memory>

class SystemStart {
public:
    virtual ~SystemStart() = default;

    // Whether the system's place holds this program's entry, naming this executable.
    virtual Result<bool> IsOn() const = 0;

    // Adds this program's entry, naming this executable, or removes it. Removing takes away only
    // what adding put there.
    virtual Result<void> Set(bool on) = 0;
};

// The system's place, for the program at `executable`.
std::unique_ptr<SystemStart> SystemStartFor(const FilePath& executable);
