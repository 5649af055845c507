#include "support/ReaderLines.h"

namespace reader_lines {

std::vector<std::string> Play(const LineCase& c, Receiver& receiver)
{
    receiver.Connect(c.connectedAt, c.codeEnd);
    const Micros end = (c.line.empty() ? 0ms : c.line.back().at) + 500ms;
    std::vector<std::string> shown;
    const auto look = [&](Micros at) {
        if (std::optional<std::string> code = receiver.Look(at))
            shown.push_back(std::move(*code));
    };
    // What the reader sent before the port was open never reaches the program.
    auto next = std::ranges::find_if(c.line, [&](const Delivery& d) { return d.at >= c.connectedAt; });
    std::optional<Micros> lastDueLook;
    for (;;) {
        const std::optional<Micros> due = receiver.LookDue();
        std::optional<Micros> soonest;
        if (next != c.line.end())
            soonest = next->at;
        if (due && due != lastDueLook && (!soonest || *due < *soonest))
            soonest = due;
        if (!soonest || *soonest > end)
            return shown;
        const Micros now = *soonest;

        if (const auto stall =
                std::ranges::find_if(c.stalls, [&](const Stall& s) { return now >= s.from && now < s.to; });
            stall != c.stalls.end()) {
            // The line goes on; then one look for the readable port, and one for the rest that was
            // due.
            for (; next != c.line.end() && next->at < stall->to; ++next)
                receiver.Deliver(next->bytes);
            look(stall->to);
            look(stall->to);
            continue;
        }

        bool arrived = false;
        for (; next != c.line.end() && next->at == now; ++next) {
            receiver.Deliver(next->bytes);
            arrived = true;
        }
        if (arrived)
            look(now);
        if (due && *due == now && due != lastDueLook) {
            // Once for each moment: a look that finds the line not yet at rest is not repeated at
            // that same moment.
            lastDueLook = due;
            look(now);
        }
    }
}

}  // namespace reader_lines
