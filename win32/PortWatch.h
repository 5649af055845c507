#pragma once

// Tells a window that the open port has something to say: a wait on the port's event (see
// SerialPort::WatchHandle) registered with the system's thread pool, which posts a message to the
// window when the event is set. Whatever message loop runs (the program's, a dialog's, an error
// box's) delivers it, and nothing runs while the port is silent.

#include "platform/UniqueHandle.h"

#include <windows.h>

class PortWatch {
public:
    PortWatch() = default;
    ~PortWatch() { Stop(); }
    PortWatch(const PortWatch&) = delete;
    PortWatch& operator=(const PortWatch&) = delete;

    // Posts `message` to `window`, with `tag` as its WPARAM, once `event` is set (at once when it is
    // set already): one message for each Start. A watch already running is stopped first. False
    // when the system refused; nothing is then watched.
    bool Start(HANDLE event, HWND window, UINT message, WPARAM tag);

    // No message is posted once this returns; one posted before may still be in the queue.
    void Stop() noexcept;

    bool Running() const noexcept { return wait_ != nullptr; }
    WPARAM Tag() const noexcept { return tag_; }

private:
    static void CALLBACK EventSet(void* watch, BOOLEAN timedOut);

    // Our own handle to the event, so that the port may close its own before the watch stops.
    UniqueHandle event_;
    HANDLE wait_ = nullptr;
    HWND window_ = nullptr;
    UINT message_ = 0;
    WPARAM tag_ = 0;
};
