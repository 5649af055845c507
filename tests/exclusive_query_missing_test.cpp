// Where the kernel cannot say whether a port is held exclusively (TIOCGEXCL came with Linux 3.8),
// the advisory lock is what keeps a second copy of the program off a port that the first holds:
// root passes the exclusive flag itself. This executable is linked with ioctl() wrapped so that
// TIOCGEXCL fails as such a kernel fails it.

#include "link/CardReader.h"
#include "sim/PseudoTerminal.h"

#include <cerrno>
#include <cstdarg>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

extern "C" int __real_ioctl(int fd, unsigned long request, ...);

extern "C" int __wrap_ioctl(int fd, unsigned long request, ...)
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (request == TIOCGEXCL) {
        errno = EINVAL;
        return -1;
    }
    return __real_ioctl(fd, request, argument);
}

namespace {

TEST(ExclusiveQueryMissing, ASecondOpenOfAHeldPortIsStillRefused)
{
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
