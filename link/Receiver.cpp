#include "link/Receiver.h"

#include "link/CardCode.h"
#include "link/PortState.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

using Clock = std::chrono::steady_clock;

// Bigger queues are read in pieces of this size.
std::array<std::byte, 2048> ReceiveBuffer;

struct Reception {
    std::array<std::uint8_t, CardCodeLength> code{};
    std::size_t kept = 0;                          // bytes of `code` that have come so far
    std::optional<Clock::time_point> lastArrival;  // when bytes last came
    bool droppingBurst = false;                    // a tick took a code while its burst went on
};

Reception State;

}  // namespace

Arrival ReceiveArrivedBytes(Clock::time_point now)
{
    if (!PortOpen)
        return Arrival::Nothing;
    const std::optional<std::size_t> queued = PortHandle.QueuedBytes();
    if (!queued)
        return Arrival::DeviceGone;
    if (*queued == 0)
        return Arrival::Nothing;

    if (!State.lastArrival || now - *State.lastArrival >= QuietGap)
        State.droppingBurst = false;  // the line rested: these bytes begin something new
    State.lastArrival = now;

    // Only what was queued when we looked: bytes arriving meanwhile wait for the next look, so a
    // flood never keeps us from returning.
    for (std::size_t remaining = *queued; remaining > 0;) {
        const std::size_t got =
            PortHandle.Read(std::span(ReceiveBuffer).first(std::min(remaining, ReceiveBuffer.size())));
        if (got == 0)
            break;
        for (std::size_t i = 0; i < got && !State.droppingBurst && State.kept < CardCodeLength; ++i)
            State.code[State.kept++] = std::to_integer<std::uint8_t>(ReceiveBuffer[i]);
        remaining -= got;
    }
    return Arrival::Bytes;
}

PollResult PollReceiver(Clock::time_point now)
{
    if (!PortOpen)
        return {};
    if (ReceiveArrivedBytes(now) == Arrival::DeviceGone)
        return {.cardCode = std::nullopt, .deviceGone = true};
    if (State.kept < CardCodeLength)
        return {};

    State.kept = 0;
    if (now - *State.lastArrival < QuietGap)
        State.droppingBurst = true;
    return {.cardCode = FormatCardCode(State.code), .deviceGone = false};
}

void ResetReception() { State = Reception{}; }
