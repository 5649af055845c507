#include "ReaderLine.h"

#include "CallFailure.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

void SleepUntil(std::chrono::nanoseconds when)
{
    const timespec deadline{.tv_sec = static_cast<time_t>(when.count() / 1'000'000'000),
                            .tv_nsec = static_cast<long>(when.count() % 1'000'000'000)};
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

// One write, so that a packet arrives as one piece. The master side does not wait (see
// PseudoTerminal::Setup::writesFailWhenFull): a short write means the port's queue is full.
Result<void> WriteAll(int fd, std::span<const std::uint8_t> bytes)
{
    ssize_t written;
    do {
        written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written == static_cast<ssize_t>(bytes.size()))
        return {};
    if (written < 0 && errno != EAGAIN)
        return Failure(CallFailure("write"));
    return Failure(Error{.text = "the port's input queue is full; bytes dropped"});
}

}  // namespace

std::chrono::nanoseconds MonotonicNow()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

Result<std::chrono::nanoseconds> ReaderLine::Send(const CardBytes& code, std::span<const std::uint8_t> suffix,
                                                  std::chrono::nanoseconds start)
{
    std::vector<std::uint8_t> bytes(code.begin(), code.end());
    bytes.insert(bytes.end(), suffix.begin(), suffix.end());
    Transmitted transmitted = Transmit(bytes, start, code.size() - 1);
    // A suffix that finds the queue full costs nothing worth reporting: the code itself went out.
    if (transmitted.markedAt)
        return *transmitted.markedAt;
    return Failure(std::move(*transmitted.failure));
}

Result<void> ReaderLine::SendStray(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds start)
{
    Transmitted transmitted = Transmit(bytes, start, std::numeric_limits<std::size_t>::max());
    if (transmitted.failure)
        return Failure(std::move(*transmitted.failure));
    return {};
}

std::chrono::nanoseconds ReaderLine::HandedOverAt(std::chrono::nanoseconds done) const
{
    if (packetPeriod_.count() == 0)
        return done;
    // The adapter's timer runs on regardless of the line, so packets fall on a fixed grid.
    const auto period = packetPeriod_.count();
    return std::chrono::nanoseconds((done.count() + period - 1) / period * period);
}

ReaderLine::Transmitted ReaderLine::Transmit(std::span<const std::uint8_t> bytes,
                                             std::chrono::nanoseconds start, std::size_t marked)
{
    // A real line loses what is sent while no program has the port open; a pseudo-terminal would
    // keep it and hand stale codes to the next program that connects.
    if (!shared_ && !terminal_.HeldExclusively())
        terminal_.DiscardUnread();

    std::chrono::nanoseconds byteDone = std::max(start, lineFreeAt_);
    Transmitted transmitted;
    std::vector<std::uint8_t> packet;
    std::chrono::nanoseconds packetDue{0};
    std::size_t packetEnd = 0;  // the index after the packet's last byte
    const auto handOver = [&] {
        SleepUntil(packetDue);
        const Result<void> written = WriteAll(terminal_.MasterFd(), packet);
        if (!written)
            transmitted.failure = written.Error();
        else if (!transmitted.markedAt && packetEnd > marked)
            transmitted.markedAt = MonotonicNow();
        packet.clear();
        return written.Ok();
    };
    bool written = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A byte reaches the receiver only once its stop bit is through.
        byteDone += ByteTime;
        const std::chrono::nanoseconds due = HandedOverAt(byteDone);
        if (!packet.empty() && due != packetDue && !(written = handOver()))
            break;
        packet.push_back(bytes[i]);
        packetDue = due;
        packetEnd = i + 1;
    }
    if (written && !packet.empty())
        handOver();
    lineFreeAt_ = byteDone;
    return transmitted;
}
