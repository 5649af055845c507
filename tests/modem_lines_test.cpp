// Connecting lowers DTR and RTS and never raises them: the reader may take a raised line as a
// request, or draw power from it. A pseudo-terminal has no modem lines to look at, so this test
// watches the requests instead: its executable is linked with ioctl() wrapped.

#include "link/CardReader.h"
#include "sim/PseudoTerminal.h"

#include <cstdarg>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <vector>

namespace {

struct ModemLineRequest {
    unsigned long request;
    int lines;
};
std::vector<ModemLineRequest> modemLineRequests;

}  // namespace

extern "C" int __real_ioctl(int fd, unsigned long request, ...);

extern "C" int __wrap_ioctl(int fd, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (request == TIOCMBIS || request == TIOCMBIC || request == TIOCMSET)
        modemLineRequests.push_back({request, *static_cast<const int*>(argument)});
    return __real_ioctl(fd, request, argument);
}

namespace {

constexpr int DtrAndRts = TIOCM_DTR | TIOCM_RTS;

TEST(ModemLines, ConnectingLowersDtrAndRtsAndNeverRaisesThem)
{
    PseudoTerminal reader;
    CardReader cardReader;
    cardReader.SetPortName(reader.DevicePath());
    modemLineRequests.clear();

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
