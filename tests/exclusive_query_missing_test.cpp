// Where the kernel cannot say whether a port is held exclusively (TIOCGEXCL came with Linux 3.8),
// the advisory lock is what keeps a second copy of the program off a port that the first holds:
// root passes the exclusive flag itself. This executable is linked with ioctl() wrapped so that
// TIOCGEXCL fails as such a kernel fails it.

#include "link/CardReader.h"
#include "sim/PseudoTerminal.h"
#include "support/WrappedIoctl.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <optional>
#include <sys/ioctl.h>

namespace {

TEST(ExclusiveQueryMissing, ASecondOpenOfAHeldPortIsStillRefused)
{
    // As such a kernel answers.
    SetIoctlHook([](unsigned long request, void*) -> std::optional<int> {
        if (request != TIOCGEXCL)
            return std::nullopt;
        errno = EINVAL;
        return -1;
    });
    PseudoTerminal reader;
    CardReader first;
    first.SetPortName(reader.DevicePath());
    ASSERT_TRUE(first.OpenPort());

    // A second copy in this same process: /proc shows no other program, so only the lock (or, for
    // anyone but root, the exclusive flag) can refuse it.
    CardReader second;
    second.SetPortName(reader.DevicePath());
    const auto opened = second.OpenPort();
    EXPECT_FALSE(opened);
    const PortOpenFailure failure = opened ? PortOpenFailure{} : opened.Error();
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(failure.problem, PortOpenProblem::Busy);
    EXPECT_TRUE(first.IsOpen());
}

}  // namespace
