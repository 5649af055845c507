#include "link/Reception.h"

#include <algorithm>

void Reception::TakeIn(std::span<const std::uint8_t> bytes, Clock::time_point now, bool lineError)
{
    const bool restedSinceLastBytes = now - lastBytesAt_ >= QuietGap;
    if (bytes.empty()) {
        if (restedSinceLastBytes && !restSeen_) {
            restSeen_ = true;
            droppingBurst_ = false;
            // Too short for a code: a glitch, a line break, a reader plugged in.
            if (kept_ < CardCodeLength)
                kept_ = 0;
        }
        return;
    }

    restSeen_ = false;
    lastBytesAt_ = now;
    if (lineError) {
        Drop();
        return;
    }
    if (droppingBurst_)
        return;
    // A code waits for the tick; whatever follows it belongs to no code that can be shown.
    if (kept_ == CardCodeLength) {
        droppingBurst_ = true;
        return;
    }
    // The line may have rested between the bytes kept and these while nobody looked.
    if (kept_ > 0 && restedSinceLastBytes) {
        Drop();
        return;
    }
    // Nothing kept and no burst to drop: a rest was seen, and these bytes begin a code.
    const std::size_t taken = std::min(bytes.size(), CardCodeLength - kept_);
    std::ranges::copy(bytes.first(taken), code_.begin() + static_cast<std::ptrdiff_t>(kept_));
    kept_ += taken;
    if (taken < bytes.size())
        droppingBurst_ = true;
}

std::optional<std::array<std::uint8_t, CardCodeLength>> Reception::TakeCode()
{
    if (kept_ < CardCodeLength)
        return std::nullopt;
    kept_ = 0;
    // The burst the code came in may go on: a reader repeating it while the card lies there, a
    // terminator, a flood.
    if (!restSeen_)
        droppingBurst_ = true;
    return code_;
}

std::optional<Reception::Clock::time_point> Reception::RestVisibleAt() const
{
    if (restSeen_)
        return std::nullopt;
    return lastBytesAt_ + QuietGap;
}

void Reception::Drop()
{
    // A code already whole was checked as it came; only one still coming is lost.
    if (kept_ < CardCodeLength)
        kept_ = 0;
    droppingBurst_ = true;
}
