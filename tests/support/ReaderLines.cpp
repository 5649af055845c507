#include "support/ReaderLines.h"

namespace reader_lines {

std::vector<std::string> Play(const LineCase& c, Receiver& receiver)
{
    receiver.Connect(c.connectedAt, c.codeEnd);
    const Micros end = (c.line.empty() ? 0ms : c.line.back().at) + 500ms;
    std::vector<std::string> shown;
    const auto tick = [&](Micros at) {
        if (std::optional<std::string> code = receiver.Tick(at))
            shown.push_back(std::move(*code));
    };
    // What the reader sent before the port was open never reaches the program.
    auto next = std::ranges::find_if(c.line, [&](const Delivery& d) { return d.at >= c.connectedAt; });
    Micros nextTick = c.connectedAt + 100ms;
    std::optional<Micros> lastDueLook;
    while (nextTick <= end) {
        const std::optional<Micros> due = receiver.LookDue();
        Micros now = nextTick;
        if (next != c.line.end())
            now = std::min(now, next->at);
        if (due && due != lastDueLook)
            now = std::min(now, *due);

        if (const auto stall =
                std::ranges::find_if(c.stalls, [&](const Stall& s) { return now >= s.from && now < s.to; });
            stall != c.stalls.end()) {
            // The line goes on; then one look for the readable port, one for the rest that was
            // due, and one tick if any came due.
            for (; next != c.line.end() && next->at < stall->to; ++next)
                receiver.Deliver(next->bytes);
            receiver.Look(stall->to);
            receiver.Look(stall->to);
            if (nextTick < stall->to) {
                tick(stall->to);
                while (nextTick <= stall->to)
                    nextTick += 100ms;
            }
            continue;
        }

        bool arrived = false;
        for (; next != c.line.end() && next->at == now; ++next) {
            receiver.Deliver(next->bytes);
            arrived = true;
        }
        if (arrived)
            receiver.Look(now);
        if (due && *due == now && due != lastDueLook) {
            // Once for each moment: a look that finds the line not yet at rest is not repeated at
            // that same moment.
            lastDueLook = due;
            receiver.Look(now);
        }
        if (nextTick == now) {
            tick(now);
            nextTick += 100ms;
        }
    }
    return shown;
}

}  // namespace reader_lines
