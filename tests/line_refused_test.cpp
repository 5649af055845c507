// A driver that refuses the line settings: the port is not counted as open, is let go, and the
// reason says so. A pseudo-terminal takes any settings, so this test's executable is linked with
// tcsetattr() wrapped to refuse them.

#include "desk/PortFailureText.h"
#include "link/CardReader.h"
#include "sim/PseudoTerminal.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

extern "C" int __wrap_tcsetattr(int, int, const termios*)
{
    errno = EINVAL;
    return -1;
}

namespace {

TEST(LineRefused, IsNotAnOpenPortAndSaysWhy)
{
    PseudoTerminal reader;
    CardReader cardReader;
    cardReader.SetPortName(reader.DevicePath());
    const auto opened = cardReader.OpenPort();

    EXPECT_FALSE(opened);

    const PortOpenFailure failure = opened ? PortOpenFailure{} : opened.Error();
    EXPECT_FALSE(cardReader.IsOpen());
    EXPECT_EQ(failure.problem, PortOpenProblem::LineNotConfigured);
    EXPECT_EQ(DescribePortFailure(failure), "Nie można ustawić parametrów linii (2400 bit/s, 8N1) portu " + reader.DevicePath());
    int exclusive = -1;
    ASSERT_EQ(::ioctl(reader.DeviceFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "the refused port is let go";
}

}  // namespace
