#pragma once

// How the bytes a card reader sends become card codes, from the bytes alone and the moments they
// were found: nothing here reads a port, so any clock and any source of bytes can drive it.

#include "link/CardCode.h"
#include "link/CodeEnd.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// How long the line must be seen at rest before its next byte may begin a card code. Bytes closer
// together than this belong to one burst.
//
// A USB serial adapter hands received bytes over in packets, commonly every 16 ms (its latency
// timer), and a 16550 UART at its usual trigger of 8 bytes hands a steady 2400 bit/s stream over
// every 33 ms, after a pause only once 4 character times (17 ms) have passed. Pieces of one burst
// can therefore reach us 33 ms apart; at 40 ms they stay one burst, so a pause inside a burst is
// never taken for its end. Longer would only delay every code and merge more cards laid in quick
// succession into one burst that shows nothing.
inline constexpr std::chrono::milliseconds QuietGap{40};

// How long the reader's line takes to send one byte: start bit, eight data bits, stop bit at
// 2400 bit/s.
inline constexpr std::chrono::microseconds CharacterTime{4167};

// What a look at the open port found.
enum class Found {
    Nothing,     // no bytes waiting (or no port open)
    Bytes,       // bytes came and were taken in
    DeviceGone,  // the port's device has disappeared
};

// The longest a piece of a burst may be handed over after its bytes came off the line, or after
// the piece before it: a USB adapter's latency timer (16 ms) or a UART's receive time-out (four
// byte times, 17 ms), and a little for the computer. A longer pause between two pieces may have
// been the line resting, so that their bytes need not be one transmission.
inline constexpr std::chrono::milliseconds LongestHandOver{25};

// The most bytes a UART hands over at once without a time-out (its trigger level of 8): together
// with the bytes the line can send meanwhile, the most the first look after a rest may find.
inline constexpr std::size_t LargestPiece = 8;

// How long the line must have rested before a burst for the burst's start to be trusted as the
// start of a card's repeats. A look that finds nothing does not prove that the line rested: a busy
// computer holds received bytes back before they reach the port's queue (tens of ms have been
// seen), and a held card's repeats cut there would prove a rotated code. No one lays a card this
// soon after the last bytes of another.
inline constexpr std::chrono::milliseconds HeldCardRest{150};

// What one look at the open port found, and the card code it proved.
struct PollResult {
    Found found = Found::Nothing;
    std::optional<std::string> cardCode;  // the text to show, when this look proved a code
};

// The card code being received. It is told of every look at the port, with what the look found
// and when, and asked after each look for the code that look proved.
//
// The bytes cannot say where a code begins, but a whole burst can say whether it is one. A burst
// is what comes between two rests that looks have seen: a look that found nothing, QuietGap or
// more after the bytes before it were found (or after the port was opened). It is a card code
// only when it has the shape of how the reader ends its codes (CodeEnd):
// - the five bytes of a code, alone, or with CR LF after them: a stray byte glued on before a card
//   makes six bytes, and two before one whose code ends in 0D 0A would be needed to fake CR LF;
// - five bytes and CR, or five and LF, only from a reader known to end its codes so: told by the
//   settings file, or learned from a held card's repeats. Otherwise a stray byte before a card
//   whose code ends in 0D or 0A (one card in 128) would show the stray and four of its bytes;
// - that, again and again back to back: a reader repeating the code while a card lies on it. Two
//   whole repeats prove it, so the code need not wait until the card is lifted, but only in a
//   burst that began after a rest of HeldCardRest: a rest seen inside the repeats may have been
//   the computer's, and a burst begun there is the same code rotated. The repeats of one byte
//   value are a line stuck on it, not a card.
// Anything else is noise: a stray byte glued onto a card, codes of several cards back to back, a
// flood, a code cut by a line error. So is a burst whose pieces came further apart than any
// hand-over explains (LongestHandOver), and one whose first look after the rest found more than
// the line could have sent since (a pile the computer held back: the rest was not the line's).
// A look that comes late and finds bytes proves nothing about the time in between (the program
// may have been held up while the reader went on), so bytes a late look finds after those of the
// burst so far may follow a rest nobody saw, and make the burst noise. After an open the line may
// be anywhere inside whatever the reader was sending, so its bytes are noise until a rest is seen.
// What cannot be told from the bytes and their moments is never shown: a code not shown is a card
// laid again, a wrong code is a wrong person.
class Reception {
public:
    using Clock = std::chrono::steady_clock;
    using Code = std::array<std::uint8_t, CardCodeLength>;

    // A fresh line, opened at `openedAt`, from a reader that ends its codes as `end` says: only
    // that shape is then a code. Unknown takes five bytes, five and CR LF, and what a held card's
    // repeats show.
    explicit Reception(Clock::time_point openedAt, CodeEnd end = CodeEnd::Unknown)
        : lastBytesAt_(openedAt), end_(end)
    {
    }

    // A look at `now` found the line had sent something: `bytes`, in the order they came, and
    // whether a line error (a break, a framing or parity error) came among them. Such bytes are
    // left out of `bytes` and make the burst noise; `bytes` may then be empty.
    void TakeIn(std::span<const std::uint8_t> bytes, Clock::time_point now, bool lineError = false);

    // A look at `now` found nothing waiting.
    void FoundNothing(Clock::time_point now);

    // The program was held up since the last look, for a time it cannot know (stopped, and going on
    // again): bytes the next look finds may have waited through a rest, and make their burst noise.
    void HeldUp() noexcept { heldUp_ = true; }

    // After a look: the code it proved, as it saw the line rest behind a code or a held card's
    // second repeat come. Each code is handed out once.
    std::optional<Code> TakeCode();

    // The burst on the line can no longer become a code: until the line rests, what comes only
    // needs to be noticed, not looked at byte by byte. A look at RestVisibleAt() is enough.
    bool DroppingBurst() const noexcept { return dropping_; }

    // When a look that finds nothing would see the line at rest: QuietGap after the last bytes
    // (or the open). Nothing when the rest has been seen and no byte has come since, so an idle
    // line needs no looks.
    std::optional<Clock::time_point> RestVisibleAt() const;

private:
    // The shapes a burst may have: this many bytes repeated, whole.
    static constexpr std::size_t PeriodCount = 3;  // five bytes, with one or two terminator bytes
    static constexpr std::size_t LongestPeriod = CardCodeLength + 2;

    void Take(std::uint8_t byte);
    bool EndsAs(std::size_t period) const;
    bool Uniform(std::size_t period) const;
    void KeepCode();
    void StartBurst();
    void Drop();

    Clock::time_point lastBytesAt_;
    // Whether any bytes have come since the open.
    bool anyBytes_ = false;
    // The next look comes after a hold-up (HeldUp()).
    bool heldUp_ = false;
    // A look has seen the line at rest since the last bytes, and when.
    bool restSeen_ = false;
    Clock::time_point restSeenAt_{};
    // The burst is noise (or its code was taken) until the line is seen to rest. A fresh line
    // starts inside whatever the reader was sending.
    bool dropping_ = true;
    // The burst so far: its length, its first bytes, which periods it still repeats, and whether
    // it began after a rest long enough to prove repeats from.
    std::size_t length_ = 0;
    std::array<std::uint8_t, LongestPeriod> start_{};
    std::array<bool, PeriodCount> repeats_{};
    bool startTrusted_ = false;
    // How long the line may have rested before the latest piece of the burst, beyond the time its
    // bytes took; and whether it rested so before a piece that more followed.
    Clock::duration restBeforeLatestPiece_{};
    bool restedInside_ = false;
    // As told; and, while that is Unknown, as a held card's repeats have shown.
    CodeEnd end_;
    CodeEnd learnedEnd_ = CodeEnd::Unknown;
    // The code of a burst that proved to be one, until TakeCode() hands it out.
    std::optional<Code> code_;
};
