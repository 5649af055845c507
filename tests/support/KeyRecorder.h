#pragma once

// key-recorder (tests/key_recorder.cpp), another program's window that has the keyboard focus and
// prints what is typed into it, as the typing tests start and read it.

#include "support/ChildProcess.h"

#include <X11/Xlib.h>

#include <string>

// What `recorder`, whose window is `window`, has read since it was last asked: a message sent
// after everything typed so far reaches it after the keys, and ends its line.
inline std::string TypedSoFar(Display* display, Window window, ChildProcess& recorder)
{
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "VORLIN_TEST_MARK", False);
    message.xclient.format = 32;
    XSendEvent(display, window, False, NoEventMask, &message);
    XSync(display, False);
    return recorder.ReadLine();
}
