#include "win32/WakeTimer.h"

#include <algorithm>

namespace {

// Not named by MinGW-w64's headers of every age.
constexpr DWORD HighResolutionTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION

}  // namespace

bool WakeTimer::Start(HWND window, UINT message)
{
    Stop();
    // Older systems refuse the flag: their ordinary timer is as fine as their clock tick.
    HANDLE timer = ::CreateWaitableTimerExW(nullptr, nullptr, HighResolutionTimer, TIMER_ALL_ACCESS);
    if (timer == nullptr)
        timer = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    if (timer == nullptr)
        return false;
    timer_.Reset(timer);
    window_ = window;
    message_ = message;
    return true;
}

void WakeTimer::Set(std::chrono::nanoseconds delay) noexcept
{
    if (!timer_.Valid())
        return;
    // Relative, in 100 ns units: negative. Zero would be an absolute time long past, which expires
    // at once as well.
    const long long ticks = std::max<long long>((delay.count() + 99) / 100, 1);
    LARGE_INTEGER due;
    due.QuadPart = -ticks;
    set_ = ::SetWaitableTimer(timer_.Get(), &due, 0, nullptr, nullptr, FALSE) != FALSE;
    if (!set_)
        return;
    // The wait is registered only while a time is set: a registered wait keeps one of the pool's
    // threads, which wakes every few seconds, as long as it lasts. One that has ended (its time
    // came) is registered anew; one still waiting waits for the new time.
    if (wait_ != nullptr && expired_.load())
        Unregister();
    if (wait_ == nullptr) {
        expired_ = false;
        if (!::RegisterWaitForSingleObject(&wait_, timer_.Get(), Expired, this, INFINITE,
                                           WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD)) {
            wait_ = nullptr;
            Cancel();
        }
    }
}

void WakeTimer::Cancel() noexcept
{
    if (timer_.Valid())
        (void)::CancelWaitableTimer(timer_.Get());
    Unregister();
    set_ = false;
}

void WakeTimer::Stop() noexcept
{
    Cancel();
    timer_.Reset();
}

void WakeTimer::Unregister() noexcept
{
    if (wait_ != nullptr) {
        // Returns once the callback, if it runs, has returned.
        (void)::UnregisterWaitEx(wait_, INVALID_HANDLE_VALUE);
        wait_ = nullptr;
    }
}

void CALLBACK WakeTimer::Expired(void* timer, BOOLEAN)
{
    auto* self = static_cast<WakeTimer*>(timer);
    self->expired_ = true;
    ::PostMessageW(self->window_, self->message_, 0, 0);
}
