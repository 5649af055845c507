#pragma once

// What the desk reaches of the user's session beyond its window and its reader: typing into the
// window that has the keyboard focus, the start with the session, and the local time of reads.
// The program's own come from SystemSession(); a test gives its own.

#include "desk/ReadLog.h"
#include "session/KeyTyping.h"
#include "session/SystemStart.h"

#include <functional>
#include <memory>

struct DeskSession {
    std::unique_ptr<KeyTyper> typer;
    std::unique_ptr<SystemStart> systemStart;
    std::function<LocalMoment()> localTime;
};

// The running program's session: the system's typer, and its start entry naming this executable.
DeskSession SystemSession();
