#pragma once

// Lines a card reader sends, byte by byte and moment by moment, and the looks the main window makes
// at them: a look as each piece of the stream reaches the port, and a look when the reception says
// the line may have rested. Each look shows the code it proved. A case is played against a
// receiver, which is the reception alone or the reader on a port.

#include "link/CardCode.h"
#include "link/CodeEnd.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace reader_lines {

using namespace std::chrono_literals;
using Micros = std::chrono::microseconds;

// Start bit, eight data bits, stop bit at 2400 bit/s.
constexpr Micros ByteTime{4167};

using Bytes = std::vector<std::uint8_t>;

struct Delivery {
    Micros at;    // since the port was opened; what came before it never reaches the program
    Bytes bytes;  // reaching the port together
};
using Line = std::vector<Delivery>;

// Each byte on its own as its stop bit is through, as a UART or the simulator hands them over.
inline Line Paced(Micros start, const Bytes& bytes)
{
    Line line;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        line.push_back({start + ByteTime * static_cast<int>(i + 1), {bytes[i]}});
    return line;
}

// A card held on the reader: its code again every `repeat` for `hold`.
inline Line Held(Micros start, const Bytes& code, Micros hold, Micros repeat)
{
    Line line;
    for (Micros at = start; at < start + hold; at += repeat)
        std::ranges::copy(Paced(at, code), std::back_inserter(line));
    return line;
}

// Codes counting up from `first`, one every `every`.
inline Line Every(Micros start, int count, Micros every, std::uint8_t first)
{
    Line line;
    for (int i = 0; i < count; ++i) {
        const auto n = static_cast<std::uint8_t>(first + i);
        std::ranges::copy(Paced(start + every * i, {0xC0, 0xDE, 0x00, 0x00, n}),
                          std::back_inserter(line));
    }
    return line;
}

// A USB adapter hands bytes over in packets, at the end of each 16 ms of its latency timer.
inline Line InUsbPackets(const Line& paced)
{
    constexpr Micros latencyTimer = 16ms;
    Line line;
    for (const Delivery& d : paced) {
        const Micros handed = (d.at / latencyTimer + 1) * latencyTimer;
        if (line.empty() || line.back().at != handed)
            line.push_back({handed, {}});
        std::ranges::copy(d.bytes, std::back_inserter(line.back().bytes));
    }
    return line;
}

// A busy computer holding received bytes back before they reach the port: what the line sent from
// `from` until `to` reaches the port at `to`, in one piece.
inline Line HeldBack(const Line& line, Micros from, Micros to)
{
    Line held;
    for (const Delivery& d : line) {
        if (d.at < from || d.at >= to) {
            held.push_back(d);
            continue;
        }
        if (held.empty() || held.back().at != to)
            held.push_back({to, {}});
        std::ranges::copy(d.bytes, std::back_inserter(held.back().bytes));
    }
    std::ranges::stable_sort(held, {}, &Delivery::at);
    return held;
}

inline Line Joined(std::initializer_list<Line> pieces)
{
    Line line;
    for (const Line& piece : pieces)
        std::ranges::copy(piece, std::back_inserter(line));
    std::ranges::stable_sort(line, {}, &Delivery::at);
    return line;
}

inline const Bytes Code = {0x04, 0xA1, 0x3C, 0x7F, 0x22};
inline const Bytes NextCard = {0x70, 0x61, 0x62, 0x63, 0x64};
inline const Bytes Twelve = {0x00, 0x1F, 0xA0, 0xFF, 0x7E, 0x11, 0x13, 0x0D, 0x0A, 0x03, 0x1A, 0x04};
inline const Bytes Flood = [] {
    Bytes bytes(150);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}();
inline const Bytes CRLF = {0x0D, 0x0A};

inline Bytes With(Bytes code, const Bytes& suffix)
{
    code.insert(code.end(), suffix.begin(), suffix.end());
    return code;
}

inline std::string Text(const Bytes& code)
{
    std::array<std::uint8_t, CardCodeLength> bytes{};
    std::ranges::copy(code, bytes.begin());
    return FormatCardCode(bytes);
}

// The program held up (a busy, swapping or sleeping computer): nothing looks from `from` until
// `to`, while the line goes on. Then the port, which has turned readable, and the timer that
// expired meanwhile each get one look, as an event loop catches up.
struct Stall {
    Micros from;
    Micros to;
};

// Held up for 150 ms every 300 ms, from `start` on.
inline std::vector<Stall> StallsEvery300ms(Micros start, Micros until)
{
    std::vector<Stall> stalls;
    for (Micros at = start; at < until; at += 300ms)
        stalls.push_back({at, at + 150ms});
    return stalls;
}

struct LineCase {
    const char* name;
    Line line;
    std::vector<std::string> shown;  // the field's texts, in order
    std::vector<Stall> stalls = {};
    // When Połącz was pressed; by default long enough before the line starts for a look to have
    // seen it rest.
    Micros connectedAt = -500ms;
    // How the reader ends its codes, as the settings file says.
    CodeEnd codeEnd = CodeEnd::Unknown;
};

inline void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

// What the looks reach: the reception alone, or the reader on its port. Times are those of the
// case, from the moment the line starts.
class Receiver {
public:
    virtual ~Receiver() = default;
    // Połącz, at `at`, on a reader that ends its codes as `end` says.
    virtual void Connect(Micros at, CodeEnd end) = 0;
    // The bytes reach the port.
    virtual void Deliver(const Bytes& bytes) = 0;
    // A look at the port; the code it proved, if any.
    virtual std::optional<std::string> Look(Micros at) = 0;
    // When a look would see the line rest.
    virtual std::optional<Micros> LookDue() const = 0;
};

// Plays the case against the looks the window makes; the field's texts. At one moment the bytes
// reach the port first, then the look they cause, then a look that was due.
std::vector<std::string> Play(const LineCase& c, Receiver& receiver);

}  // namespace reader_lines
