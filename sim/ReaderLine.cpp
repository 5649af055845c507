#include "ReaderLine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

// Start bit, eight data bits, stop bit.
constexpr std::chrono::nanoseconds ByteTime{10 * 1'000'000'000LL / 2400};

void SleepUntil(std::chrono::nanoseconds when)
{
    const timespec deadline{.tv_sec = static_cast<time_t>(when.count() / 1'000'000'000),
                            .tv_nsec = static_cast<long>(when.count() % 1'000'000'000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

}  // namespace

std::chrono::nanoseconds MonotonicNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

std::optional<std::chrono::nanoseconds> ReaderLine::Send(const CardBytes& code,
                                                     std::span<const std::uint8_t> suffix,
                                                     std::string& error)
{
    // A real line loses what is sent while no program has the port open; a pseudo-terminal would
    // keep it and hand stale codes to the next program that connects.
    if (!terminal_.HeldExclusively())
        terminal_.DiscardUnread();

    std::chrono::nanoseconds byteDone = std::max(MonotonicNow(), lineFreeAt_);
    std::chrono::nanoseconds codeDone{0};
    std::size_t sent = 0;
    const auto sendByte = [&](std::uint8_t byte) {
        // A byte reaches the receiver only once its stop bit is through.
        byteDone += ByteTime;
        SleepUntil(byteDone);
        ssize_t written;
        do {
            written = ::write(terminal_.MasterFd(), &byte, 1);
        } while (written < 0 && errno == EINTR);
        if (written != 1) {
            error = errno == EAGAIN ? "the port's input queue is full; code dropped"
                                    : std::string("write: ") + std::strerror(errno);
            return false;
        }
        if (++sent == code.size())
            codeDone = MonotonicNow();
        return true;
    };
    for (const std::uint8_t byte : code) {
        if (!sendByte(byte))
            return std::nullopt;
    }
    for (const std::uint8_t byte : suffix) {
        if (!sendByte(byte))
            break;  // the code itself went out
    }
    lineFreeAt_ = byteDone;
    return codeDone;
}
