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

// The driver gives no arrival times, so arrivals are seen at the looks: a look that finds more
// bytes queued than the previous one left knows they came since then.
struct Reception {
    std::size_t queuedAfterLastLook = 0;
    std::optional<Clock::time_point> lastArrival;  // the look that last found new bytes
    bool droppingBurst = false;  // a code was taken while its burst may still have been arriving
    std::optional<Clock::time_point> lookDue;  // a look asked for and not yet made
};

Reception State;

// Reads `count` queued bytes; the first card code's worth of them go to `code`. Returns how many
// were put there.
std::size_t ReadQueued(std::size_t count, std::span<std::uint8_t, CardCodeLength> code)
{
    std::size_t kept = 0;
    for (std::size_t remaining = count; remaining > 0;) {
        const std::size_t got =
            PortHandle.Read(std::span(ReceiveBuffer).first(std::min(remaining, ReceiveBuffer.size())));
        if (got == 0)
            break;
        for (std::size_t i = 0; i < got && kept < code.size(); ++i)
            code[kept++] = std::to_integer<std::uint8_t>(ReceiveBuffer[i]);
        remaining -= got;
    }
    return kept;
}

// How long until the line will have been quiet for QuietGap, unless more bytes come; nothing when
// a look is already on its way.
std::optional<std::chrono::milliseconds> AskForLook(Clock::time_point now)
{
    if (State.lookDue && *State.lookDue > now)
        return std::nullopt;  // one is coming; it will ask again if it must
    const Clock::time_point due = *State.lastArrival + QuietGap;
    State.lookDue = due;
    // Rounded up: a look that came a fraction early would find the line not yet quiet.
    return std::chrono::ceil<std::chrono::milliseconds>(due - now);
}

}  // namespace

PollResult PollReceiver() { return PollReceiver(Clock::now()); }

PollResult PollReceiver(Clock::time_point now)
{
    if (!PortOpen)
        return {};

    const std::optional<std::size_t> queued = PortHandle.QueuedBytes();
    if (!queued)
        return {.cardCode = std::nullopt, .deviceGone = true, .lookAgainIn = std::nullopt};

    if (State.lookDue && *State.lookDue <= now)
        State.lookDue.reset();
    if (*queued != State.queuedAfterLastLook)
        State.lastArrival = now;
    const bool quiet = !State.lastArrival || now - *State.lastArrival >= QuietGap;

    std::array<std::uint8_t, CardCodeLength> code{};
    if (State.droppingBurst) {
        if (quiet) {
            // Nothing came for QuietGap: the next byte begins a code.
            State.droppingBurst = false;
            State.queuedAfterLastLook = *queued;
            return {};
        }
        ReadQueued(*queued, code);
        State.queuedAfterLastLook = 0;
        return {.cardCode = std::nullopt, .deviceGone = false, .lookAgainIn = AskForLook(now)};
    }

    if (*queued < CardCodeLength) {
        State.queuedAfterLastLook = *queued;
        // Part of a code is arriving: looking again soon takes it close to its end, rather than up
        // to a tick later, so that a code following it more than a tick later is not taken for
        // its rest.
        if (quiet)
            return {};
        return {.cardCode = std::nullopt, .deviceGone = false, .lookAgainIn = AskForLook(now)};
    }

    // Only what was queued when we looked: bytes arriving meanwhile wait for the next look, so a
    // flood never keeps the tick from returning.
    const std::size_t kept = ReadQueued(*queued, code);
    State.queuedAfterLastLook = 0;
    if (kept < CardCodeLength)
        return {};
    PollResult result{
        .cardCode = FormatCardCode(code), .deviceGone = false, .lookAgainIn = std::nullopt};
    // The driver cannot tell whether the code's burst had ended, so unless the line has plainly
    // been quiet, whatever follows within QuietGap is taken for its rest, never for a new code.
    if (!quiet) {
        State.droppingBurst = true;
        result.lookAgainIn = AskForLook(now);
    }
    return result;
}

void ResetReception() { State = Reception{}; }
