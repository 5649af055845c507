#pragma once

// Sends card codes down the pseudo-terminal as a card reader's 2400 bit/s 8N1 line would: one
// byte every ten bit times, so that a receiver sees a code trickle in over about 21 ms rather
// than all at once. Optionally the bytes reach the port in packets, as through a USB serial
// adapter, which collects what the line brings and hands it over when its latency timer runs out.

#include "PseudoTerminal.h"
#include "TypedCode.h"
#include "platform/Result.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

class ReaderLine {
public:
    // One byte on the line: start bit, eight data bits, stop bit.
    static constexpr std::chrono::nanoseconds ByteTime{10 * 1'000'000'000LL / 2400};

    // packetPeriod 0: each byte reaches the port as its stop bit ends. What is sent while no
    // program holds the port exclusively is lost, as on a real line, unless `shared`: then it
    // waits in the port's queue for a program that cannot hold the port so.
    ReaderLine(const PseudoTerminal& terminal, std::chrono::milliseconds packetPeriod, bool shared = false)
        : terminal_(terminal), packetPeriod_(packetPeriod), shared_(shared)
    {
    }

    // Sends one code and then the suffix, the first byte's start bit at `start` or as soon as the
    // line is free after it (a `start` already past keeps the line's timing when we are late, as
    // we are after waiting for a packet). Returns the CLOCK_MONOTONIC time at which the code's last
    // byte was handed to the port, or why the code did not get there: the receiving side could
    // take no more.
    Result<std::chrono::nanoseconds> Send(const CardBytes& code, std::span<const std::uint8_t> suffix,
                                          std::chrono::nanoseconds start);

    // Sends bytes that are no code, timed as Send does; fails when the receiving side could take
    // no more.
    Result<void> SendStray(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds start);

private:
    // How far a transmission got: a write can fail after the byte that mattered went out.
    struct Transmitted {
        // When the packet holding the marked byte was handed over, if it was.
        std::optional<std::chrono::nanoseconds> markedAt;
        // Why the rest was not, if it was not.
        std::optional<Error> failure;
    };
    Transmitted Transmit(std::span<const std::uint8_t> bytes, std::chrono::nanoseconds start,
                         std::size_t marked);
    // When a byte that is through the line at `done` reaches the port.
    std::chrono::nanoseconds HandedOverAt(std::chrono::nanoseconds done) const;

    const PseudoTerminal& terminal_;
    const std::chrono::nanoseconds packetPeriod_;
    const bool shared_;
    std::chrono::nanoseconds lineFreeAt_{0};
};

// CLOCK_MONOTONIC now, the clock all of the simulator's times are on.
std::chrono::nanoseconds MonotonicNow();
