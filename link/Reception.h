#pragma once

// How the bytes a card reader sends become card codes, from the bytes alone and the moments they
// were found: nothing here reads a port, so any clock and any source of bytes can drive it.

#include "link/CardCode.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// How long the line must be seen at rest before its next byte may begin a card code. Bytes closer
// together than this belong to one burst, and a tick that takes a code drops the rest of its burst.
//
// A USB serial adapter hands received bytes over in packets, commonly every 16 ms (its latency
// timer), and a 16550 UART at its usual trigger of 8 bytes hands a steady 2400 bit/s stream over
// every 33 ms, after a pause only once 4 character times (17 ms) have passed. Pieces of one burst
// can therefore reach us 33 ms apart; at 40 ms they stay one burst, so a pause inside a burst is
// never taken for the start of a code. Longer would only drop more codes that closely follow a
// shown one.
inline constexpr std::chrono::milliseconds QuietGap{40};

// What a look at the open port found.
enum class Arrival {
    Nothing,     // no bytes waiting (or no port open)
    Bytes,       // bytes came and were taken in
    DeviceGone,  // the port's device has disappeared
};

struct PollResult {
    std::optional<std::string> cardCode;  // the text to show, when a code came in
    bool deviceGone = false;              // the open port's device has disappeared
};

// The card code being received. It is fed every look at the port, with what the look found and
// when, and asked for a code at each tick.
//
// A card code is five bytes with no rest inside, after a rest. A rest counts only when a look has
// seen it: a look that found nothing, QuietGap or more after the bytes before it were found (or
// after the port was opened). A look that comes late and finds bytes proves nothing about the time
// in between (the program may have been held up while the reader went on sending), so:
// - bytes that follow no seen rest continue the burst before them; after an open that is whatever
//   the reader was already sending, which is dropped until the line is seen to rest;
// - bytes of a code that a seen rest leaves short of five are noise, and are dropped;
// - a code begun but not finished when a late look finds more bytes may have had a rest inside it
//   that nobody saw, so it is dropped with the rest of its burst;
// - a tick that takes a code while the line has not been seen to rest since drops the rest of that
//   burst (a reader repeating the code while a card lies on it, a terminator, a flood).
// What cannot be told from the bytes and their moments is never shown: a code not shown is a card
// laid again, a wrong code is a wrong person.
class Reception {
public:
    using Clock = std::chrono::steady_clock;

    // A fresh line, opened at `openedAt`.
    explicit Reception(Clock::time_point openedAt) : lastBytesAt_(openedAt) { }

    // One look at the port at `now`: the bytes found waiting, in the order they came (none when
    // the port held nothing), and whether the line reported an error among them (a break, a
    // framing or parity error): such bytes are noise, not a code.
    void TakeIn(std::span<const std::uint8_t> bytes, Clock::time_point now, bool lineError = false);

    // The tick, after its own look: the code, once five bytes of one have come. Each code is
    // handed out once.
    std::optional<std::array<std::uint8_t, CardCodeLength>> TakeCode();

    // A whole code has come, and waits for TakeCode().
    bool CodeWaiting() const noexcept { return kept_ == CardCodeLength; }

    // When a look that finds nothing would see the line at rest: QuietGap after the last bytes
    // (or the open). Nothing when the rest has been seen and no byte has come since, so an idle
    // line needs no looks.
    std::optional<Clock::time_point> RestVisibleAt() const;

private:
    void Drop();

    std::array<std::uint8_t, CardCodeLength> code_{};
    std::size_t kept_ = 0;  // bytes of code_ that have come
    Clock::time_point lastBytesAt_;
    // A look has seen the line at rest since the last bytes.
    bool restSeen_ = false;
    // The bytes that come belong to a burst that is not a code (or whose code was taken), until
    // the line is seen to rest. A fresh line starts inside whatever the reader was sending.
    bool droppingBurst_ = true;
};
