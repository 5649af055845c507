#include "platform/ProcessContinued.h"

#include <atomic>
#include <csignal>
#include <ctime>

namespace {

// Nanoseconds of CLOCK_MONOTONIC, the steady clock's own, at the latest SIGCONT; 0 before any.
std::atomic<long long> continuedAt{0};
static_assert(std::atomic<long long>::is_always_lock_free, "written by a signal handler");

void OnContinued(int)
{
    // Both are async-signal-safe; errno is left as clock_gettime leaves it on success.
    timespec now{};
    if (::clock_gettime(CLOCK_MONOTONIC, &now) == 0)
        continuedAt.store(static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec);
}

bool WatchContinues()
{
    // The continue itself is the system's, whatever the handler: it only notes when.
    struct sigaction action{};
    action.sa_handler = OnContinued;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGCONT, &action, nullptr) == 0;
}

}  // namespace

std::optional<std::chrono::steady_clock::time_point> LastContinued() noexcept
{
    static const bool watching = WatchContinues();
    const long long at = continuedAt.load();
    if (!watching || at == 0)
        return std::nullopt;
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(at)));
}
