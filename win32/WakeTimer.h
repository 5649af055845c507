#pragma once

// Wakes a window at a moment it asks for: a waitable timer whose expiry a wait registered with the
// system's thread pool turns into a message posted to the window. Whatever message loop runs (the
// program's, a dialog's, a menu's) delivers it, as it delivers the port watch's, and a posted
// message is not held back behind everything else as WM_TIMER is. The timer is a high-resolution
// one where the system has them (Windows 10 version 1803 on): a WM_TIMER, or an ordinary waitable
// timer, comes only at the system's clock tick (15.6 ms unless some program asks for finer), which
// would add up to a tick to every code shown. Nothing runs while the timer is not set: the wait is
// registered only while it is.

#include "platform/UniqueHandle.h"

#include <windows.h>

#include <atomic>
#include <chrono>

class WakeTimer {
public:
    WakeTimer() = default;
    ~WakeTimer() { Stop(); }
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;

    // Posts `message` to `window` each time the timer expires from now on. False when the system
    // refused; the window is then never woken (nor when a wait cannot be registered at a Set).
    bool Start(HWND window, UINT message);

    // Expires once, `delay` from now (at once when it is not positive); a time set before is
    // replaced. A message posted before may still be in the queue.
    void Set(std::chrono::nanoseconds delay) noexcept;
    void Cancel() noexcept;

    // Whether a time was set and not cancelled since (it may have come).
    bool IsSet() const noexcept { return set_; }

    // No message is posted once this returns.
    void Stop() noexcept;

private:
    static void CALLBACK Expired(void* timer, BOOLEAN timedOut);
    void Unregister() noexcept;

    UniqueHandle timer_;
    HANDLE wait_ = nullptr;
    HWND window_ = nullptr;
    UINT message_ = 0;
    bool set_ = false;
    // Set by the pool's thread once the registered wait has ended.
    std::atomic<bool> expired_{false};
};
