#include "link/Reception.h"

#include <algorithm>
#include <utility>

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

// How long the line takes to send `count` bytes.
Reception::Clock::duration LineTime(std::size_t count) { return CharacterTime * static_cast<int>(count); }

}  // namespace

void Reception::TakeIn(std::span<const std::uint8_t> bytes, Clock::time_point now, bool lineError)
{
    // No look has seen the line rest since the bytes before these, yet those were found QuietGap
    // or more ago: the line may have rested in between without anyone seeing it.
    const bool lookedLate = !restSeen_ && now - lastBytesAt_ >= QuietGap;
    const bool firstAfterRest = restSeen_;
    const Clock::duration sinceLastBytes = now - lastBytesAt_;
    const Clock::duration sinceRestSeen = now - restSeenAt_;
    const bool bytesBefore = anyBytes_;
    const bool heldUp = std::exchange(heldUp_, false);
    restSeen_ = false;
    lastBytesAt_ = now;
    anyBytes_ = true;
    if (dropping_)
        return;
    if (lineError || lookedLate || heldUp) {
        Drop();
        return;
    }
    if (firstAfterRest) {
        // More than a hand-over holds, and than the line can send after the rest was seen: the
        // bytes were on the line while the look saw none, so the rest was the computer's.
        if (bytes.size() > LargestPiece && LineTime(bytes.size() - LargestPiece) > sinceRestSeen) {
            Drop();
            return;
        }
        startTrusted_ = !bytesBefore || sinceLastBytes - LineTime(bytes.size()) >= HeldCardRest;
    } else {
        const Clock::duration pause = sinceLastBytes - LineTime(bytes.size());
        // The line may have rested between the pieces, without a look to see it.
        if (pause > LongestHandOver) {
            Drop();
            return;
        }
        // A piece's own wait to be handed over is at its end, so only a pause before a piece that
        // more followed shows the line pausing.
        restedInside_ = restedInside_ || restBeforeLatestPiece_ > CharacterTime;
        restBeforeLatestPiece_ = pause;
    }
    for (const std::uint8_t byte : bytes)
        Take(byte);
    if (std::ranges::none_of(repeats_, [](bool repeats) { return repeats; })) {
        Drop();
        return;
    }
    for (std::size_t i = 0; i < PeriodCount; ++i) {
        const std::size_t period = CardCodeLength + i;
        if (repeats_[i] && length_ >= 2 * period) {
            // The same code twice, back to back: a card lying on a repeating reader, whose
            // repeats also show how it ends its codes. What follows is that card still lying there.
            if (startTrusted_ && EndsAs(period) && !Uniform(period)) {
                KeepCode();
                if (period == CardCodeLength + 1 && end_ == CodeEnd::Unknown)
                    learnedEnd_ = start_[CardCodeLength] == CarriageReturn ? CodeEnd::CR : CodeEnd::LF;
            }
            Drop();
            return;
        }
    }
}

void Reception::FoundNothing(Clock::time_point now)
{
    heldUp_ = false;
    if (restSeen_ || now - lastBytesAt_ < QuietGap)
        return;
    restSeen_ = true;
    restSeenAt_ = now;
    if (!dropping_) {
        for (std::size_t i = 0; i < PeriodCount; ++i) {
            const std::size_t period = CardCodeLength + i;
            // A code alone, with the reader's end: shorter bursts are noise, and longer ones that
            // repeat it were proved, or dropped, as their second repeat came.
            if (length_ == period && repeats_[i] && EndsAs(period)) {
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

bool Reception::EndsAs(std::size_t period) const
{
    // A single CR or LF is no proof of itself: a stray byte before a code that ends so looks the
    // same. CR LF would need two strays before a code ending in 0D 0A.
    switch (end_) {
    case CodeEnd::Unknown:
        if (length_ >= 2 * period || period == CardCodeLength)
            return true;
        // CR LF once, as one transmission where the pieces show it: two stray bytes glued on
        // before a code ending in 0D 0A would look the same.
        if (period == CardCodeLength + 2)
            return !restedInside_;
        return learnedEnd_ == CodeEnd::CR ? start_[CardCodeLength] == CarriageReturn
            : learnedEnd_ == CodeEnd::LF  ? start_[CardCodeLength] == LineFeed
                                          : false;
    case CodeEnd::None:
        return period == CardCodeLength;
    case CodeEnd::CR:
        return period == CardCodeLength + 1 && start_[CardCodeLength] == CarriageReturn;
    case CodeEnd::LF:
        return period == CardCodeLength + 1 && start_[CardCodeLength] == LineFeed;
    case CodeEnd::CRLF:
        return period == CardCodeLength + 2;
    }
    return false;
}

bool Reception::Uniform(std::size_t period) const
{
    return std::all_of(start_.begin() + 1, start_.begin() + static_cast<std::ptrdiff_t>(period),
                       [this](std::uint8_t byte) { return byte == start_[0]; });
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
    startTrusted_ = false;
    restBeforeLatestPiece_ = {};
    restedInside_ = false;
    repeats_.fill(true);
}

void Reception::Drop()
{
    dropping_ = true;
    length_ = 0;
}
