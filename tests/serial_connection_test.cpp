// The card reader's port: how the line is set up, that it is held exclusively, and which names fail.

#include "link/PortState.h"
#include "link/SerialConnection.h"
#include "platform/SerialDeviceName.h"
#include "support/PseudoTerminal.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

class SerialConnection : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (PortOpen)
            ClosePort();
        PortName = "COM4";
    }

    termios LineOf(const PseudoTerminal& reader)
    {
        termios line{};
        EXPECT_EQ(::tcgetattr(reader.DeviceFd(), &line), 0);
        return line;
    }

    PseudoTerminal reader;
};

struct FlagCase {
    const char* name;
    tcflag_t termios::*field;
    tcflag_t mask;
    tcflag_t expected;
};

TEST_F(SerialConnection, SetsTheLineToRaw2400Baud8N1WithoutFlowControl)
{
    // Start from what a fresh terminal has, plus software flow control as interactive ttys carry it.
    termios before = LineOf(reader);
    before.c_iflag |= IXON | IXOFF | IXANY | ICRNL | BRKINT;
    before.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    before.c_cflag |= CRTSCTS | PARENB | CSTOPB;
    ASSERT_EQ(::tcsetattr(reader.DeviceFd(), TCSANOW, &before), 0);

    PortName = reader.DevicePath();
    ASSERT_TRUE(OpenPort());
    EXPECT_TRUE(PortOpen);

    const termios line = LineOf(reader);
    EXPECT_EQ(::cfgetispeed(&line), B2400);
    EXPECT_EQ(::cfgetospeed(&line), B2400);
    const FlagCase cases[] = {
        {"8 data bits", &termios::c_cflag, CSIZE, CS8},
        {"no parity", &termios::c_cflag, PARENB | PARODD | CMSPAR, 0},
        {"one stop bit", &termios::c_cflag, CSTOPB, 0},
        {"no hardware flow control", &termios::c_cflag, CRTSCTS, 0},
        {"receiver on, modem lines ignored", &termios::c_cflag, CREAD | CLOCAL, CREAD | CLOCAL},
        {"no parity check", &termios::c_iflag, INPCK, 0},
        {"no software flow control", &termios::c_iflag, IXON | IXOFF | IXANY, 0},
        {"bytes untranslated",
         &termios::c_iflag,
         ICRNL | INLCR | IGNCR | ISTRIP | IUCLC | PARMRK | IMAXBEL | BRKINT,
         0},
        {"no line editing, echo or signals",
         &termios::c_lflag,
         ICANON | ECHO | ECHONL | ISIG | IEXTEN,
         0},
        {"no output processing", &termios::c_oflag, OPOST, 0},
    };
    for (const FlagCase& c : cases)
        EXPECT_EQ(line.*c.field & c.mask, c.expected) << c.name;
    EXPECT_EQ(line.c_cc[VMIN], 0);
    EXPECT_EQ(line.c_cc[VTIME], 0);
}

TEST_F(SerialConnection, LeavesTheRestOfTheLineAsTheDriverHadIt)
{
    termios before = LineOf(reader);
    before.c_cc[VINTR] = 0x05;
    before.c_cc[VSTART] = 0x0B;
    before.c_iflag |= IUTF8;
    before.c_oflag |= ONLCR;
    ASSERT_EQ(::tcsetattr(reader.DeviceFd(), TCSANOW, &before), 0);

    PortName = reader.DevicePath();
    ASSERT_TRUE(OpenPort());

    const termios after = LineOf(reader);
    EXPECT_EQ(after.c_cc[VINTR], 0x05);
    EXPECT_EQ(after.c_cc[VSTART], 0x0B);
    EXPECT_NE(after.c_iflag & IUTF8, 0u);
    EXPECT_NE(after.c_oflag & ONLCR, 0u);
}

TEST_F(SerialConnection, NeverSendsAByteBackToTheReader)
{
    PortName = reader.DevicePath();
    ASSERT_TRUE(OpenPort());

    reader.Send({0x04, 0xA1, '\r', '\n', 0x11, 0x13, 0x03, 0x7F});
    ASSERT_TRUE(reader.WaitUntilQueued(8));
    EXPECT_TRUE(reader.ReceivedFromProgram(200).empty());
}

TEST_F(SerialConnection, HoldsThePortExclusivelyUntilClosed)
{
    PortName = reader.DevicePath();
    ASSERT_TRUE(OpenPort());

    // A second copy of the program: refused, even as root, and without loosening the first's hold.
    EXPECT_FALSE(SerialPort::Open(PortName).has_value());
    int exclusive = 0;
    ASSERT_EQ(::ioctl(reader.DeviceFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    if (::geteuid() != 0) {
        EXPECT_LT(::open(PortName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK), 0);
    }

    ClosePort();
    EXPECT_FALSE(PortOpen);
    ASSERT_EQ(::ioctl(reader.DeviceFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
}

TEST_F(SerialConnection, OpensAgainAfterCloseWithTheSameLine)
{
    PortName = reader.DevicePath();
    ASSERT_TRUE(OpenPort());
    ClosePort();

    // Someone else used the line meanwhile and left it cooked.
    termios cooked = LineOf(reader);
    cooked.c_lflag |= ICANON | ECHO;
    ::cfsetspeed(&cooked, B9600);
    ASSERT_EQ(::tcsetattr(reader.DeviceFd(), TCSANOW, &cooked), 0);

    ASSERT_TRUE(OpenPort());
    const termios line = LineOf(reader);
    EXPECT_EQ(::cfgetispeed(&line), B2400);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
}

TEST_F(SerialConnection, RefusesWhatIsNotAFreeSerialDevice)
{
    const auto folder = std::filesystem::temp_directory_path() / ("vorlin-ports-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto regularFile = folder / "file";
    std::ofstream(regularFile) << "04 A1 3C 7F 22 and more bytes";
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    PseudoTerminal heldElsewhere;
    const auto other = SerialPort::Open(heldElsewhere.DevicePath());
    ASSERT_TRUE(other.has_value());

    const std::string names[] = {
        "",
        folder / "missing",
        folder,
        regularFile,
        "/dev/null",
        fifo,
        heldElsewhere.DevicePath(),
    };
    for (const std::string& name : names) {
        PortName = name;
        EXPECT_FALSE(OpenPort()) << '"' << name << '"';
        EXPECT_FALSE(PortOpen) << '"' << name << '"';
    }
    std::filesystem::remove_all(folder);
}

TEST_F(SerialConnection, RefusesADeviceWithoutPermission)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may open any device";
    ASSERT_EQ(::fchmod(reader.DeviceFd(), 0), 0);
    PortName = reader.DevicePath();
    EXPECT_FALSE(OpenPort());
    EXPECT_FALSE(PortOpen);
}

TEST(SerialDeviceName, WindowsPortNamesStandForTheBuiltInPorts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"COM1", "/dev/ttyS0"},
        {"COM4", "/dev/ttyS3"},
        {"com2", "/dev/ttyS1"},
        {"Com12", "/dev/ttyS11"},
        {"COM0", "COM0"},
        {"COM", "COM"},
        {"COM01", "COM01"},
        {"COM1a", "COM1a"},
        {"COM99999999999999999999", "COM99999999999999999999"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/COM1", "/dev/COM1"},
        {"", ""},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(SerialDevicePath(name), path) << name;
}

}  // namespace
