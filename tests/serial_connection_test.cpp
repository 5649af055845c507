// The card reader's port: how the line is set up, that it is held exclusively, and which names fail.

#include "desk/PortFailureText.h"
#include "link/CardReader.h"
#include "serial/SerialDeviceName.h"
#include "sim/PseudoTerminal.h"
#include "support/Files.h"
#include "support/HoldingProgram.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The line's settings and its exclusive flag belong to the terminal, not to one descriptor. That
// is why the tests can use their own descriptor, reader.DeviceFd(), both to prepare the line
// before cardReader opens it by path and to see afterwards what cardReader did to it. GoogleTest
// builds a new fixture for each test, so no line state carries over.
class SerialConnection : public ::testing::Test {
protected:
    termios LineOf(const PseudoTerminal& reader)
    {
        // Zeroed first, so a failed tcgetattr records a failure and still returns defined values.
        // ASSERT_EQ cannot be used here, because it returns without a value and this function
        // returns a termios.
        termios line{};
        EXPECT_EQ(::tcgetattr(reader.DeviceFd(), &line), 0);
        return line;
    }

    // Declared before cardReader and therefore destroyed after it: the terminal still exists while
    // cardReader is torn down.
    PseudoTerminal reader;
    CardReader cardReader;
};

// One expectation about a group of bits in one termios word. The member pointer lets a single
// table cover the control, input, output and local flags. Bits outside the mask are not looked at,
// and expected must lie within the mask or the case can never pass.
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
    // These flags are the reverse of what the table below expects, so a flag that OpenPort forgot
    // to clear shows up as a failure instead of passing on a lucky default.
    before.c_iflag |= IXON | IXOFF | IXANY | ICRNL | BRKINT | IGNBRK | IGNPAR;
    before.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    before.c_cflag |= CRTSCTS | PARENB | CSTOPB;
    ASSERT_EQ(::tcsetattr(reader.DeviceFd(), TCSANOW, &before), 0);

    cardReader.SetPortName(reader.DevicePath());
    ASSERT_TRUE(cardReader.OpenPort());
    EXPECT_TRUE(cardReader.IsOpen());

    const termios line = LineOf(reader);
    EXPECT_EQ(::cfgetispeed(&line), B2400);
    EXPECT_EQ(::cfgetospeed(&line), B2400);
    // Each mask names the bits that must be clear as well as those that must be set. CSIZE is a
    // field of several bits, so it is masked whole and compared with CS8. In the break case five
    // bits are masked and two expected, so IGNPAR, IGNBRK and BRKINT have to be off: with INPCK
    // and PARMRK alone, a bad byte arrives as 0xFF 0x00 and the byte, and a break as 0xFF 0x00
    // 0x00.
    const FlagCase cases[] = {
        {"8 data bits", &termios::c_cflag, CSIZE, CS8},
        {"no parity", &termios::c_cflag, PARENB | PARODD | CMSPAR, 0},
        {"one stop bit", &termios::c_cflag, CSTOPB, 0},
        {"no hardware flow control", &termios::c_cflag, CRTSCTS, 0},
        {"receiver on, modem lines ignored", &termios::c_cflag, CREAD | CLOCAL, CREAD | CLOCAL},
        {"breaks and framing errors marked, not dropped or taken for bytes",
         &termios::c_iflag,
         INPCK | PARMRK | IGNPAR | IGNBRK | BRKINT,
         INPCK | PARMRK},
        {"no software flow control", &termios::c_iflag, IXON | IXOFF | IXANY, 0},
        {"bytes untranslated",
         &termios::c_iflag,
         ICRNL | INLCR | IGNCR | ISTRIP | IUCLC | IMAXBEL,
         0},
        {"no line editing, echo or signals",
         &termios::c_lflag,
         ICANON | ECHO | ECHONL | ISIG | IEXTEN,
         0},
        {"no output processing", &termios::c_oflag, OPOST, 0},
    };
    for (const FlagCase& c : cases)
        EXPECT_EQ(line.*c.field & c.mask, c.expected) << c.name;
    // With ICANON off, zero in both makes read() return at once with whatever is queued, even if
    // that is nothing.
    EXPECT_EQ(line.c_cc[VMIN], 0);
    EXPECT_EQ(line.c_cc[VTIME], 0);
}

TEST_F(SerialConnection, LeavesTheRestOfTheLineAsTheDriverHadIt)
{
    // Guards against OpenPort filling in a termios from scratch: it has to change only its own
    // flags in the settings it read. The control characters get values other than the usual 0x03
    // and 0x11, so a reset to defaults would be noticed. ONLCR can stay set because it has no
    // effect while OPOST is off.
    termios before = LineOf(reader);
    before.c_cc[VINTR] = 0x05;
    before.c_cc[VSTART] = 0x0B;
    before.c_iflag |= IUTF8;
    before.c_oflag |= ONLCR;
    ASSERT_EQ(::tcsetattr(reader.DeviceFd(), TCSANOW, &before), 0);

    cardReader.SetPortName(reader.DevicePath());
    ASSERT_TRUE(cardReader.OpenPort());

    const termios after = LineOf(reader);
    EXPECT_EQ(after.c_cc[VINTR], 0x05);
    EXPECT_EQ(after.c_cc[VSTART], 0x0B);
    EXPECT_NE(after.c_iflag & IUTF8, 0u);
    EXPECT_NE(after.c_oflag & ONLCR, 0u);
}

TEST_F(SerialConnection, NeverSendsAByteBackToTheReader)
{
    cardReader.SetPortName(reader.DevicePath());
    ASSERT_TRUE(cardReader.OpenPort());

    // Bytes a cooked terminal would act on: 0x04 ends input, 0x03 interrupts, 0x7F erases, 0x11
    // and 0x13 are XON and XOFF, and carriage return and newline may be translated. With ECHO left
    // on, the terminal itself would send input back.
    reader.Send({0x04, 0xA1, '\r', '\n', 0x11, 0x13, 0x03, 0x7F});
    // Waiting for all eight first means the terminal has already handled them, so any echo would
    // have been produced before the next line looks for it.
    ASSERT_TRUE(reader.WaitUntilQueued(8));
    EXPECT_TRUE(reader.ReceivedFromProgram(200).empty());
}

TEST_F(SerialConnection, HoldsThePortExclusivelyUntilClosed)
{
    cardReader.SetPortName(reader.DevicePath());
    ASSERT_TRUE(cardReader.OpenPort());

    // A second copy of the program: refused, even as root, and without loosening the first's hold.
    EXPECT_FALSE(SerialPort::Open(cardReader.PortName()).Ok());
    int exclusive = 0;
    // The flag is read back because a refused second open could still have cleared it on its way
    // out.
    ASSERT_EQ(::ioctl(reader.DeviceFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    // The kernel turns away a plain open of an exclusive terminal only for unprivileged callers;
    // root's would succeed, so this check is skipped for root.
    if (::geteuid() != 0) {
        EXPECT_LT(::open(cardReader.PortName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK), 0);
    }

    cardReader.ClosePort();
    EXPECT_FALSE(cardReader.IsOpen());
    // The test's descriptor keeps the terminal alive after ClosePort, and the flag lasts as long
    // as the terminal does. Closing the descriptor would not be enough, so a zero here shows that
    // the flag was cleared explicitly.
    ASSERT_EQ(::ioctl(reader.DeviceFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
}

TEST_F(SerialConnection, OpensAgainAfterCloseWithTheSameLine)
{
    cardReader.SetPortName(reader.DevicePath());
    ASSERT_TRUE(cardReader.OpenPort());
    cardReader.ClosePort();

    // Someone else used the line meanwhile and left it cooked.
    termios cooked = LineOf(reader);
    cooked.c_lflag |= ICANON | ECHO;
    ::cfsetspeed(&cooked, B9600);
    ASSERT_EQ(::tcsetattr(reader.DeviceFd(), TCSANOW, &cooked), 0);

    // No second SetPortName: the name outlives ClosePort. The line must be set up on each open,
    // since what the first open left has been overwritten.
    ASSERT_TRUE(cardReader.OpenPort());
    const termios line = LineOf(reader);
    EXPECT_EQ(::cfgetispeed(&line), B2400);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
}

// The kernel cuts this name to 15 characters, so the expected text cannot be built from the
// program's file name: serial_connection_test would read serial_connecti. getline drops the
// trailing newline.
std::string OwnCommandName()
{
    std::string name;
    std::getline(std::ifstream("/proc/self/comm"), name);
    return name;
}

TEST_F(SerialConnection, RefusesWhatIsNotAFreeSerialDeviceAndSaysWhy)
{
    const TempFolder ports("vorlin-ports");
    const std::filesystem::path& folder = ports.Path();
    const auto regularFile = folder / "file";
    std::ofstream(regularFile) << "04 A1 3C 7F 22 and more bytes";
    const auto fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A program's socket: open() cannot open one and says ENXIO, as for a device without a driver.
    const auto socket = folder / "socket";
    // bind() alone creates the entry in the file system, so listen() is not needed.
    const UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{.sun_family = AF_UNIX, .sun_path = {}};
    // copy() writes no terminator; the zeroed array and the limit one short of its size supply it.
    // sun_path holds 108 bytes on Linux, so a path over 107 characters would be cut and the socket
    // case would find no such file.
    socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    PseudoTerminal heldElsewhere;
    // Has to stay in scope until the loop ends, as the last case needs this port still held.
    const auto other = SerialPort::Open(heldElsewhere.DevicePath());
    ASSERT_TRUE(other.Ok());
    // The holder is named even when it is this very process, as /proc shows it.
    const std::string holder = "zajęty przez program " + OwnCommandName() + " (PID " + std::to_string(::getpid()) + ")";

    const struct {
        std::string name;
        PortOpenProblem problem;
        std::string reason;
    } cases[] = {
        {"", PortOpenProblem::NoName, "Nie podano nazwy portu"},
        {folder / "missing", PortOpenProblem::Missing, "Urządzenie " + (folder / "missing").string() + " nie istnieje"},
        {folder, PortOpenProblem::NotASerialDevice, folder.string() + " nie jest portem szeregowym"},
        {regularFile, PortOpenProblem::NotASerialDevice, regularFile.string() + " nie jest portem szeregowym"},
        {"/dev/null", PortOpenProblem::NotASerialDevice, "/dev/null nie jest portem szeregowym"},
        {fifo, PortOpenProblem::NotASerialDevice, fifo.string() + " nie jest portem szeregowym"},
        {socket, PortOpenProblem::NotASerialDevice, socket.string() + " nie jest portem szeregowym"},
        // Terminals that are not ports: the multiplexer would open a new pseudo-terminal, and the
        // controlling terminal is whatever terminal this program was started from.
        {"/dev/ptmx", PortOpenProblem::NotASerialDevice, "/dev/ptmx nie jest portem szeregowym"},
        {"/dev/tty", PortOpenProblem::NotASerialDevice, "/dev/tty nie jest portem szeregowym"},
        {heldElsewhere.DevicePath(), PortOpenProblem::Busy, "Port " + heldElsewhere.DevicePath() + " jest " + holder},
    };
    // One cardReader goes through all cases, so a refusal must leave it closed and ready for the
    // next name. The checks are EXPECT, which lets the remaining cases run after a failure.
    for (const auto& c : cases) {
        cardReader.SetPortName(c.name);
        const auto opened = cardReader.OpenPort();
        EXPECT_FALSE(opened) << '"' << c.name << '"';
        // Error() is asked for only after a refusal; if the open wrongly succeeds, a default
        // failure stands in and the checks below still report.
        const PortOpenFailure failure = opened ? PortOpenFailure{} : opened.Error();
        EXPECT_FALSE(cardReader.IsOpen()) << '"' << c.name << '"';
        EXPECT_EQ(failure.problem, c.problem) << '"' << c.name << '"';
        EXPECT_EQ(DescribePortFailure(failure), c.reason) << '"' << c.name << '"';
    }
}

TEST_F(SerialConnection, LeavesAVirtualConsoleAsItWas)
{
    // One typo away from /dev/ttyS1: made raw and exclusive, the console would take no login.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may open a virtual console";
    const UniqueFd console(::open("/dev/tty1", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!console.Valid())
        GTEST_SKIP() << "no virtual console here";
    termios before{};
    ASSERT_EQ(::tcgetattr(console.Get(), &before), 0);

    cardReader.SetPortName("/dev/tty1");
    const auto result = cardReader.OpenPort();
    const bool opened = result.Ok();
    const PortOpenFailure failure = opened ? PortOpenFailure{} : result.Error();
    cardReader.ClosePort();
    termios after{};
    ASSERT_EQ(::tcgetattr(console.Get(), &after), 0);
    // Starts at -1, so the 0 expected below can only have come from the ioctl.
    int exclusive = -1;
    ASSERT_EQ(::ioctl(console.Get(), TIOCGEXCL, &exclusive), 0);
    // Put back whatever happened, so that a failing run leaves the console usable.
    ::tcsetattr(console.Get(), TCSANOW, &before);

    EXPECT_FALSE(opened);
    EXPECT_EQ(failure.problem, PortOpenProblem::NotASerialDevice);
    EXPECT_EQ(DescribePortFailure(failure), "/dev/tty1 nie jest portem szeregowym");
    EXPECT_EQ(exclusive, 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST_F(SerialConnection, NamesTheOtherProgramThatHoldsThePort)
{
    // Another program with the line as its input, and the line held exclusively: as a serial
    // terminal holds a port.
    ASSERT_EQ(::ioctl(reader.DeviceFd(), TIOCEXCL), 0);
    // Must live until the last check: the program has to be running while OpenPort looks for the
    // holder, and its PID is part of the expected text.
    const HoldingProgram holder(reader.DeviceFd());

    cardReader.SetPortName(reader.DevicePath());
    const auto opened = cardReader.OpenPort();
    EXPECT_FALSE(opened);
    const PortOpenFailure failure = opened ? PortOpenFailure{} : opened.Error();
    EXPECT_EQ(failure.problem, PortOpenProblem::Busy);
    // This test has the line open too, but the other program is the one to name.
    EXPECT_EQ(DescribePortFailure(failure), "Port " + reader.DevicePath() + " jest zajęty przez program sleep (PID "
                                  + std::to_string(holder.Pid()) + ")");
}

TEST_F(SerialConnection, RefusesADeviceWithoutPermission)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may open any device";
    // Mode 0 refuses new opens by path, even to the owner, while the descriptor already open keeps
    // working. No group would gain access either, so the expected message ends at the path, unlike
    // in the next test.
    ASSERT_EQ(::fchmod(reader.DeviceFd(), 0), 0);
    cardReader.SetPortName(reader.DevicePath());
    const auto opened = cardReader.OpenPort();
    EXPECT_FALSE(opened);
    const PortOpenFailure failure = opened ? PortOpenFailure{} : opened.Error();
    EXPECT_FALSE(cardReader.IsOpen());
    EXPECT_EQ(failure.problem, PortOpenProblem::NoPermission);
    EXPECT_EQ(DescribePortFailure(failure), "Brak uprawnień do " + reader.DevicePath());
}

TEST_F(SerialConnection, NamesTheGroupThatWouldGrantAccess)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the device to another group needs root";
    const group* dialout = ::getgrnam("dialout");
    if (dialout == nullptr)
        GTEST_SKIP() << "no dialout group";
    ASSERT_EQ(::fchown(reader.DeviceFd(), 0, dialout->gr_gid), 0);
    // With 0660, members of dialout may open the device and others may not, which is the case
    // where naming the group helps.
    ASSERT_EQ(::fchmod(reader.DeviceFd(), 0660), 0);

    // A user outside the group, as a new Debian user is.
    ASSERT_EQ(::seteuid(65534), 0);
    // Only the effective user was changed, so the process can return to root below. Nothing
    // between the two seteuid calls may be an ASSERT: it would leave the test early and later
    // tests would run without root. Results are therefore stored now and checked afterwards.
    cardReader.SetPortName(reader.DevicePath());
    const auto result = cardReader.OpenPort();
    const bool opened = result.Ok();
    const PortOpenFailure failure = opened ? PortOpenFailure{} : result.Error();
    ASSERT_EQ(::seteuid(0), 0);

    EXPECT_FALSE(opened);
    EXPECT_EQ(failure.problem, PortOpenProblem::NoPermission);
    EXPECT_EQ(DescribePortFailure(failure), "Brak uprawnień do " + reader.DevicePath() + ": użytkownik nie należy do grupy dialout");
}

TEST_F(SerialConnection, LeavesAnotherHoldersExclusiveLockAloneEvenAsRoot)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root passes another holder's TIOCEXCL";
    // Root's open() gets past this flag, so the refusal expected below cannot come from the
    // kernel's open; the port code has to look at the flag itself.
    ASSERT_EQ(::ioctl(reader.DeviceFd(), TIOCEXCL), 0);

    cardReader.SetPortName(reader.DevicePath());
    const auto opened = cardReader.OpenPort();
    EXPECT_FALSE(opened);
    const PortOpenFailure failure = opened ? PortOpenFailure{} : opened.Error();
    EXPECT_FALSE(cardReader.IsOpen());
    EXPECT_EQ(failure.problem, PortOpenProblem::Busy);
    // Called before the flag is read, because closing after a refused open must not clear a lock
    // that cardReader never took.
    cardReader.ClosePort();

    int exclusive = 0;
    ASSERT_EQ(::ioctl(reader.DeviceFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1) << "the other holder's lock is untouched";
}

TEST_F(SerialConnection, CanBeOpenedAgainAfterTheLineWasHungUp)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "hanging up a terminal line needs root";
    cardReader.SetPortName(reader.DevicePath());
    ASSERT_TRUE(cardReader.OpenPort());

    // After a hang-up, ioctl calls on the old descriptors fail with EIO, so the exclusive flag can
    // no longer be cleared through them. The rest of the test checks that it is not left behind on
    // the line.
    ASSERT_EQ(::ioctl(reader.DeviceFd(), TIOCVHANGUP), 0);
    ASSERT_EQ(cardReader.PollReceiver().found, Found::DeviceGone) << "the hang-up shows as a device gone";
    cardReader.ClosePort();

    // The test's own descriptor was hung up too; look at the line through a fresh one.
    const UniqueFd fresh(::open(cardReader.PortName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    ASSERT_TRUE(fresh.Valid());
    // Starts at 1, so the 0 must come from the ioctl. The flag is read directly because root's
    // open would succeed even with the lock left on.
    int exclusive = 1;
    ASSERT_EQ(::ioctl(fresh.Get(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "a user's open would fail with EBUSY";
    // The fresh descriptor is still open here: another opener without the exclusive flag does not
    // make the port busy.
    EXPECT_TRUE(cardReader.OpenPort()) << "the next Połącz";
}

TEST(SerialDeviceName, WindowsPortNamesStandForTheBuiltInPorts)
{
    // The number drops by one, as COM counts from 1 and ttyS from 0: Com12 gives /dev/ttyS11.
    // Letter case does not matter. A name that does not fit comes back unchanged, be it zero, a
    // leading zero, trailing letters or a number too large to convert. In the source each
    // backslash is doubled, so "\\\\.\\COM5" is the text \\.\COM5; its prefix is dropped only if a
    // valid COM name follows, which is why the CNCA0 names keep theirs.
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
        // Windows' device namespace, where its program opens every COM name, written either way
        // Windows takes it.
        {"\\\\.\\COM5", "/dev/ttyS4"},
        {"\\\\.\\com12", "/dev/ttyS11"},
        {"\\\\.\\COM0", "\\\\.\\COM0"},
        {"\\\\.\\CNCA0", "\\\\.\\CNCA0"},
        {"\\\\.\\", "\\\\.\\"},
        {"\\\\?\\COM5", "/dev/ttyS4"},
        {"\\\\?\\com12", "/dev/ttyS11"},
        {"\\\\?\\COM0", "\\\\?\\COM0"},
        {"\\\\?\\CNCA0", "\\\\?\\CNCA0"},
        {"\\\\?\\", "\\\\?\\"},
        // Only one prefix, and only at the start.
        {"\\\\.\\\\\\?\\COM5", "\\\\.\\\\\\?\\COM5"},
        {"/dev/\\\\?\\COM5", "/dev/\\\\?\\COM5"},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(SerialDevicePath(name), path) << name;
}

}  // namespace
