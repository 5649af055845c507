#include "link/Reception.h"

#include <algorithm>

namespace {

constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr std::uint8_t LineFeed = 0x0A;

// Whether `byte`, at `position` of a period of `period` bytes, fits the period's shape: the code's
// own bytes may be anything; a period of six ends in CR or LF, one of seven in CR LF.
bool FitsPeriod(std::size_t period, std::size_t position, std::uint8_t byte)
{
    if (position < CardCodeLength)
        return true;
    if (period == CardCodeLength + 1)
        return byte == CarriageReturn || byte == LineFeed;
    return byte == (position == CardCodeLength ? CarriageReturn : LineFeed);
}

}  // namespace

void Reception::TakeIn(std::span<const std::uint8_t> bytes, Clock::time_point now, bool lineError)
{
    // No look has seen the line rest since the bytes before these, yet those were found QuietGap
    // or more ago: the line may have rested in between without anyone seeing it.
    const bool lookedLate = !restSeen_ && now - lastBytesAt_ >= QuietGap;
    const Clock::time_point previousBytesAt = lastBytesAt_;
    restSeen_ = false;
    lastBytesAt_ = now;
    if (dropping_)
        return;
    if (lineError || lookedLate) {
        Drop();
        return;
    }
    if (length_ > 0) {
        restedInside_ = restedInside_ || restBeforeLatestPiece_ > CharacterTime;
        restBeforeLatestPiece_ = now - previousBytesAt - CharacterTime * static_cast<int>(bytes.size());
    }
    for (const std::uint8_t byte : bytes)
        Take(byte);
    if (std::ranges::none_of(repeats_, [](bool repeats) { return repeats; })) {
        Drop();
        return;
    }
    for (std::size_t i = 0; i < PeriodCount; ++i) {
        if (repeats_[i] && length_ >= 2 * (CardCodeLength + i)) {
            // The same code twice, back to back: a card lying on a repeating reader. What follows
            // is that card still lying there.
            KeepCode();
            Drop();
            return;
        }
    }
}

void Reception::FoundNothing(Clock::time_point now)
{
    if (restSeen_ || now - lastBytesAt_ < QuietGap)
        return;
    restSeen_ = true;
    if (!dropping_) {
        for (std::size_t i = 0; i < PeriodCount; ++i) {
            if (IsCode(CardCodeLength + i)) {
                KeepCode();
                break;
            }
        }
    }
    StartBurst();
}

std::optional<Reception::Code> Reception::TakeCode()
{
    std::optional<Code> code = code_;
    code_.reset();
    return code;
}

std::optional<Reception::Clock::time_point> Reception::RestVisibleAt() const
{
    if (restSeen_)
        return std::nullopt;
    return lastBytesAt_ + QuietGap;
}

void Reception::Take(std::uint8_t byte)
{
    const std::size_t at = length_++;
    if (at < start_.size())
        start_[at] = byte;
    for (std::size_t i = 0; i < PeriodCount; ++i) {
        const std::size_t period = CardCodeLength + i;
        if (at < period)
            repeats_[i] = repeats_[i] && FitsPeriod(period, at, byte);
        else
            repeats_[i] = repeats_[i] && byte == start_[at % period];
    }
}

bool Reception::IsCode(std::size_t period) const
{
    if (!repeats_[period - CardCodeLength] || length_ < period || length_ % period != 0)
        return false;
    // A code and its terminator, once: one transmission, without a rest inside.
    return length_ > period || period == CardCodeLength || !restedInside_;
}

void Reception::KeepCode()
{
    code_.emplace();
    std::ranges::copy_n(start_.begin(), CardCodeLength, code_->begin());
}

void Reception::StartBurst()
{
    dropping_ = false;
    length_ = 0;
    restBeforeLatestPiece_ = {};
    restedInside_ = false;
    repeats_.fill(true);
}

void Reception::Drop()
{
    dropping_ = true;
    length_ = 0;
}
