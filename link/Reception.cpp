// How the bytes the reader sends become card codes.

#include "link/CardReader.h"

#include <algorithm>
#include <span>

using Clock = std::chrono::steady_clock;

Arrival CardReader::ReceiveArrivedBytes(Clock::time_point now)
{
    if (!IsOpen())
        return Arrival::Nothing;
    const std::optional<std::size_t> queued = port_.QueuedBytes();
    if (!queued)
        return Arrival::DeviceGone;
    if (*queued == 0)
        return Arrival::Nothing;

    Reception& state = reception_;
    if (!state.lastArrival || now - *state.lastArrival >= QuietGap)
        state.droppingBurst = false;  // the line rested: these bytes begin something new
    state.lastArrival = now;

    // Only what was queued when we looked: bytes arriving meanwhile wait for the next look, so a
    // flood never keeps us from returning.
    for (std::size_t remaining = *queued; remaining > 0;) {
        const std::size_t got =
            port_.Read(std::span(receiveBuffer_).first(std::min(remaining, receiveBuffer_.size())));
        if (got == 0)
            break;
        for (std::size_t i = 0; i < got && !state.droppingBurst && state.kept < CardCodeLength; ++i)
            state.code[state.kept++] = std::to_integer<std::uint8_t>(receiveBuffer_[i]);
        remaining -= got;
    }
    return Arrival::Bytes;
}

PollResult CardReader::PollReceiver(Clock::time_point now)
{
    if (!IsOpen())
        return {};
    if (ReceiveArrivedBytes(now) == Arrival::DeviceGone)
        return {.cardCode = std::nullopt, .deviceGone = true};
    Reception& state = reception_;
    if (state.kept < CardCodeLength)
        return {};

    state.kept = 0;
    if (now - *state.lastArrival < QuietGap)
        state.droppingBurst = true;
    return {.cardCode = FormatCardCode(state.code), .deviceGone = false};
}
