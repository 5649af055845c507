// Connecting lowers DTR and RTS and never raises them: the reader may take a raised line as a
// request, or draw power from it. A pseudo-terminal has no modem lines to look at, so this test
// watches the requests instead: its executable is linked with ioctl() wrapped.

#include "link/CardReader.h"
#include "sim/PseudoTerminal.h"
#include "support/WrappedIoctl.h"

#include <gtest/gtest.h>
#include <optional>
#include <sys/ioctl.h>
#include <vector>

namespace {

struct ModemLineRequest {
    unsigned long request;
    int lines;
};
std::vector<ModemLineRequest> modemLineRequests;

// Notes each request about the modem lines, and lets every request through.
void WatchModemLineRequests()
{
    modemLineRequests.clear();
    SetIoctlHook([](unsigned long request, void* argument) -> std::optional<int> {
        if (request == TIOCMBIS || request == TIOCMBIC || request == TIOCMSET)
            modemLineRequests.push_back({request, *static_cast<const int*>(argument)});
        return std::nullopt;
    });
}

constexpr int DtrAndRts = TIOCM_DTR | TIOCM_RTS;

TEST(ModemLines, ConnectingLowersDtrAndRtsAndNeverRaisesThem)
{
    PseudoTerminal reader;
    CardReader cardReader;
    cardReader.SetPortName(reader.DevicePath());
    WatchModemLineRequests();

    ASSERT_TRUE(cardReader.OpenPort());
    cardReader.ClosePort();

    int lowered = 0;
    for (const ModemLineRequest& r : modemLineRequests) {
        if (r.request == TIOCMBIC) {
            lowered |= r.lines;
        } else {
            // TIOCMBIS raises the lines given; TIOCMSET raises those given and lowers the rest.
            EXPECT_EQ(r.lines & DtrAndRts, 0) << (r.request == TIOCMBIS ? "TIOCMBIS" : "TIOCMSET");
            if (r.request == TIOCMSET)
                lowered |= ~r.lines;
        }
    }
    EXPECT_EQ(lowered & DtrAndRts, DtrAndRts);
}

}  // namespace
