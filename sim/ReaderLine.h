#pragma once

// Sends card codes down the pseudo-terminal as a card reader's 2400 bit/s 8N1 line would: one
// byte every ten bit times, so that a receiver sees a code trickle in over about 21 ms rather
// than all at once.

#include "PseudoTerminal.h"
#include "TypedCode.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class ReaderLine {
public:
    explicit ReaderLine(const PseudoTerminal& terminal) : terminal_(terminal) {}

    // Sends one code and then the suffix; returns the CLOCK_MONOTONIC time at which the code's
    // last byte was handed to the line, or nothing (with the reason in error) when the receiving
    // side could take no more.
    std::optional<std::chrono::nanoseconds> Send(const CardBytes& code,
                                                 std::span<const std::uint8_t> suffix,
                                                 std::string& error);

private:
    const PseudoTerminal& terminal_;
    std::chrono::nanoseconds lineFreeAt_{0};
};

// CLOCK_MONOTONIC now, the clock all of the simulator's times are on.
std::chrono::nanoseconds MonotonicNow();
