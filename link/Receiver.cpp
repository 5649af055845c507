#include "link/Receiver.h"

#include "link/CardCode.h"
#include "link/PortState.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// Bigger queues are read in pieces of this size.
std::array<std::byte, 2048> ReceiveBuffer;

}  // namespace

PollResult PollReceiver()
{
    if (!PortOpen)
        return {};

    const std::optional<std::size_t> queued = PortHandle.QueuedBytes();
    if (!queued)
        return {.cardCode = std::nullopt, .deviceGone = true};
    if (*queued < CardCodeLength)
        return {};

    // Only what was queued when we looked: bytes arriving meanwhile wait for the next tick, so a
    // flood never keeps the tick from returning.
    std::array<std::uint8_t, CardCodeLength> code{};
    std::size_t kept = 0;
    for (std::size_t remaining = *queued; remaining > 0;) {
        const std::size_t got =
            PortHandle.Read(std::span(ReceiveBuffer).first(std::min(remaining, ReceiveBuffer.size())));
        if (got == 0)
            break;
        for (std::size_t i = 0; i < got && kept < CardCodeLength; ++i)
            code[kept++] = std::to_integer<std::uint8_t>(ReceiveBuffer[i]);
        remaining -= got;
    }
    if (kept < CardCodeLength)
        return {};
    return {.cardCode = FormatCardCode(code), .deviceGone = false};
}
