// What tells the reader's device from another that gets its name: the USB adapter behind a device
// number, as sysfs describes it; and opening a port on the device it identifies, and on no other.

#include "link/ReaderPorts.h"
#include "serial/SerialDeviceIdentity.h"
#include "serial/SerialDeviceIdentityPosix.h"
#include "sim/PseudoTerminal.h"
#include "support/FakeSerialTree.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/sysmacros.h>
#include <termios.h>
#include <vector>

void PrintTo(const SerialDeviceIdentity& identity, std::ostream* out)
{
    *out << "{" << identity.vendorId << ":" << identity.productId << " if" << identity.interfaceNumber
         << " serial '" << identity.serialNumber << "' at '" << identity.usbPortPath << "'}";
}

namespace {

namespace fs = std::filesystem;

// Adapters a desk might have: two of one model with serial numbers, one without, a dual-port one.
const FakeUsbAdapter Reader{};
const FakeUsbAdapter SameModelOtherSerial{.serialNumber = "B20Q9ABC"};
const FakeUsbAdapter WithoutSerial{
    .vendorId = "1a86", .productId = "7523", .serialNumber = "", .usbPortPath = "1-1.2"};
const FakeUsbAdapter ReaderInAnotherSocket{.usbPortPath = "1-1.4"};
const FakeUsbAdapter WithoutSerialInAnotherSocket{
    .vendorId = "1a86", .productId = "7523", .serialNumber = "", .usbPortPath = "1-1.4"};
const FakeUsbAdapter DualPortFirst{.productId = "6010", .interfaceNumber = "00"};
const FakeUsbAdapter DualPortSecond{.productId = "6010", .interfaceNumber = "01"};
const FakeUsbAdapter CdcAcm{
    .vendorId = "2341", .productId = "0043", .serialNumber = "5573", .usbPortPath = "3-2", .cdcAcm = true};

// In a socket of its own, so that its attributes stand beside the reader's.
const FakeUsbAdapter OtherBesideTheReader{.serialNumber = "B20Q9ABC", .usbPortPath = "1-1.3"};

const SerialDeviceIdentity ReaderIdentity{"0403", "6001", "00", "A10K3XYZ", ""};
const SerialDeviceIdentity OtherIdentity{"0403", "6001", "00", "B20Q9ABC", ""};

// Device numbers as Linux hands them out: usb-serial ports (ttyUSB) are major 188, CDC-ACM ports
// (ttyACM) 166, built-in UARTs and virtual consoles 4, pseudo-terminals 136 and up.
const dev_t UsbSerial0 = makedev(188, 0);
const dev_t UsbSerial1 = makedev(188, 1);
const dev_t UsbSerial3 = makedev(188, 3);
const dev_t Acm0 = makedev(166, 0);

class DeviceIdentity : public ::testing::Test {
protected:
    std::optional<SerialDeviceIdentity> Identify(dev_t number)
    {
        return IdentifySerialDevice(number, tree.CharDevices());
    }

    FakeSerialTree tree{"device-identity"};
};

TEST_F(DeviceIdentity, IsTheUsbDeviceBehindTheNumber)
{
    const struct {
        const char* what;
        FakeUsbAdapter adapter;
        const char* kernelName;
        dev_t number;
        SerialDeviceIdentity expected;
    } cases[] = {
        {"a usb-serial port", Reader, "ttyUSB0", UsbSerial0, {"0403", "6001", "00", "A10K3XYZ", ""}},
        {"a CDC-ACM port", CdcAcm, "ttyACM0", Acm0, {"2341", "0043", "00", "5573", ""}},
        {"no serial number: its socket",
         WithoutSerial,
         "ttyUSB3",
         UsbSerial3,
         {"1a86", "7523", "00", "", "1-1.2"}},
        {"a dual adapter's second port",
         DualPortSecond,
         "ttyUSB1",
         UsbSerial1,
         {"0403", "6010", "01", "A10K3XYZ", ""}},
    };
    for (const auto& c : cases) {
        tree.AddUsbPort(c.kernelName, c.number, c.adapter);
        EXPECT_EQ(Identify(c.number), c.expected) << c.what;
    }
}

TEST_F(DeviceIdentity, IsNothingForDevicesWithNothingToTellThemApart)
{
    const dev_t builtInUart = makedev(4, 64);
    tree.AddPort("ttyS0", /*hasDevice=*/true, "4", builtInUart);  // a platform device, no USB
    const dev_t virtualConsole = makedev(4, 1);
    tree.AddPort("tty1", /*hasDevice=*/false, nullptr, virtualConsole);
    // A pseudo-terminal's number has no entry, even where a class entry bears its name.
    tree.AddUsbPort("7", UsbSerial3, Reader);
    const dev_t pseudoTerminal = makedev(136, 7);
    tree.AddUsbPort("ttyUSB0", UsbSerial0, Reader);
    tree.RemovePort("ttyUSB0");  // unplugged

    for (const dev_t number : {builtInUart, virtualConsole, pseudoTerminal, UsbSerial0, makedev(240, 3)})
        EXPECT_EQ(Identify(number), std::nullopt) << major(number) << ":" << minor(number);
}

// The reader is connected on a device, vanishes, and a device appears under a number again: is that
// device the reader?
TEST_F(DeviceIdentity, TellsTheReaderBackFromAnotherDevice)
{
    const struct {
        const char* what;
        FakeUsbAdapter before;
        const char* kernelNameBefore;
        dev_t numberBefore;
        FakeUsbAdapter after;
        const char* kernelNameAfter;
        dev_t numberAfter;
        bool sameDevice;
    } cases[] = {
        {"the reader back under its kernel name", Reader, "ttyUSB0", UsbSerial0, Reader, "ttyUSB0",
         UsbSerial0, true},
        {"the reader back under a new kernel name", Reader, "ttyUSB0", UsbSerial0, Reader, "ttyUSB1",
         UsbSerial1, true},
        {"the reader back in another socket", Reader, "ttyUSB0", UsbSerial0, ReaderInAnotherSocket, "ttyUSB0",
         UsbSerial0, true},
        {"an adapter without a serial number back in its socket", WithoutSerial, "ttyUSB0", UsbSerial0,
         WithoutSerial, "ttyUSB0", UsbSerial0, true},
        {"another adapter with the freed number", Reader, "ttyUSB0", UsbSerial0, SameModelOtherSerial,
         "ttyUSB0", UsbSerial0, false},
        {"another model in the reader's socket", Reader, "ttyUSB0", UsbSerial0, WithoutSerial, "ttyUSB0",
         UsbSerial0, false},
        {"an adapter without a serial number in another socket", WithoutSerial, "ttyUSB0", UsbSerial0,
         WithoutSerialInAnotherSocket, "ttyUSB0", UsbSerial0, false},
        {"the other port of the reader's dual adapter", DualPortFirst, "ttyUSB0", UsbSerial0, DualPortSecond,
         "ttyUSB0", UsbSerial0, false},
    };
    for (const auto& c : cases) {
        tree.AddUsbPort(c.kernelNameBefore, c.numberBefore, c.before);
        const std::optional<SerialDeviceIdentity> connected = Identify(c.numberBefore);
        ASSERT_TRUE(connected.has_value()) << c.what;

        tree.RemovePort(c.kernelNameBefore);
        EXPECT_NE(Identify(c.numberBefore), connected) << c.what << ": nothing is there";

        tree.AddUsbPort(c.kernelNameAfter, c.numberAfter, c.after);
        EXPECT_EQ(Identify(c.numberAfter) == connected, c.sameDevice) << c.what;
        tree.RemovePort(c.kernelNameAfter);
    }
}

// --- the device a port is opened on ---------------------------------------------------------------

// A pseudo-terminal stands for the device opened; the tree says which USB adapter its device number
// is, and what sysfs says under the names that lead to it.
class OpenedDevice : public ::testing::Test {
protected:
    // The tree describes the pseudo-terminal's number as `adapter`'s port; as nothing when none.
    void Describe(const std::optional<FakeUsbAdapter>& adapter)
    {
        tree.RemovePort("ttyUSB7");
        if (adapter)
            tree.AddUsbPort("ttyUSB7", FakeSerialTree::NumberOf(device.DevicePath()), *adapter);
    }

    // The names under which sysfs speaks of the reader: the kernel name "ttyUSB0", and the
    // pseudo-terminal's own name (7 for /dev/pts/7); neither is the pseudo-terminal's number.
    void DescribeTheReaderByName()
    {
        tree.AddUsbPort("ttyUSB0", UsbSerial0, Reader);
        tree.AddUsbPort(fs::path(device.DevicePath()).filename(), UsbSerial1, Reader);
    }

    termios LineOf(const PseudoTerminal& terminal)
    {
        termios line{};
        EXPECT_EQ(::tcgetattr(terminal.DeviceFd(), &line), 0);
        return line;
    }

    static bool SameLine(const termios& a, const termios& b)
    {
        return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag
            && a.c_lflag == b.c_lflag && ::cfgetispeed(&a) == ::cfgetispeed(&b)
            && ::cfgetospeed(&a) == ::cfgetospeed(&b)
            && std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
    }

    FakeSerialTree tree{"opened-device"};
    SystemReaderPorts ports{[this](std::string_view, SerialPort::Device device) {
        return IdentifySerialDevice(device, tree.CharDevices());
    }};
    PseudoTerminal device;
};

// A name that ends as the reader's port did (ttyUSB0) and leads to another device, as a container's
// `--device /dev/ttyUSB1:/dev/ttyUSB0` makes it: what is opened is that other device. A link stands
// in for the bind mount here (a pseudo-terminal opens only through its own file system), and sysfs
// speaks of the reader under every name the link passes through.
TEST_F(OpenedDevice, IsIdentifiedByTheDeviceOpenedNotByItsName)
{
    DescribeTheReaderByName();
    std::vector<std::pair<std::string, fs::path>> names;
    fs::remove(tree.Dev() / "ttyUSB0");
    fs::create_symlink(device.DevicePath(), tree.Dev() / "ttyUSB0");
    names.emplace_back("a link named ttyUSB0", tree.Dev() / "ttyUSB0");
    tree.AddLastingName("usb-FTDI_FT232R_A10K3XYZ-if00-port0", "../../ttyUSB0");
    names.emplace_back("a lasting name", tree.ById() / "usb-FTDI_FT232R_A10K3XYZ-if00-port0");

    const struct {
        const char* what;
        std::optional<FakeUsbAdapter> number;
        std::optional<SerialDeviceIdentity> expected;
    } cases[] = {
        {"another adapter", OtherBesideTheReader, OtherIdentity},
        {"a pseudo-terminal, whose number sysfs does not know", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        Describe(c.number);
        for (const auto& [how, name] : names) {
            auto port = ports.Open(name);
            ASSERT_TRUE(port) << c.what << ", " << how;
            EXPECT_EQ((*port)->Device(), c.expected) << c.what << ", " << how;
        }
    }
}

TEST_F(OpenedDevice, IsTakenBackWhenItIsTheSameDevice)
{
    Describe(Reader);
    auto port = ports.OpenIfSameDevice(device.DevicePath(), ReaderIdentity);
    ASSERT_TRUE(port);
    EXPECT_EQ((*port)->Device(), ReaderIdentity);
    EXPECT_TRUE(device.HeldExclusively());
    const termios line = LineOf(device);
    EXPECT_EQ(::cfgetispeed(&line), B2400);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0U);
}

// Whatever a name leads to when the reader is looked for is someone else's until it is known to be
// the reader: its line, its exclusivity and its modem lines are left as they were.
TEST_F(OpenedDevice, AnotherDeviceIsLeftAsItWasWhenTakingBack)
{
    DescribeTheReaderByName();
    const termios before = LineOf(device);
    const struct {
        const char* what;
        std::optional<FakeUsbAdapter> number;
    } cases[] = {
        {"another adapter", OtherBesideTheReader},
        {"a pseudo-terminal, whose number sysfs does not know", std::nullopt},
    };
    for (const auto& c : cases) {
        Describe(c.number);
        {
            const auto port = ports.OpenIfSameDevice(device.DevicePath(), ReaderIdentity);
            EXPECT_FALSE(port) << c.what;
            if (!port) {
                EXPECT_EQ(port.Error().problem, PortOpenProblem::OtherDevice) << c.what;
            }
            EXPECT_FALSE(device.HeldExclusively()) << c.what;
        }
        // The line keeps what is set on it after the port goes.
        EXPECT_TRUE(SameLine(LineOf(device), before)) << c.what;
        ASSERT_EQ(::tcsetattr(device.DeviceFd(), TCSANOW, &before), 0);
    }
}

// The name may change hands between the look at what it leads to and the open: the device opened is
// asked about again, and let go as it was when it is not the one wanted.
TEST_F(OpenedDevice, IsAskedAboutAgainOnceOpened)
{
    const termios before = LineOf(device);
    std::vector<dev_t> asked;
    const auto wantedUntilOpened = [&](SerialPort::Device number) {
        asked.push_back(number);
        return asked.size() == 1;
    };
    const auto port = SerialPort::Open(device.DevicePath(), wantedUntilOpened);
    ASSERT_FALSE(port);
    EXPECT_EQ(port.Error().problem, PortOpenProblem::OtherDevice);
    const dev_t number = FakeSerialTree::NumberOf(device.DevicePath());
    EXPECT_EQ(asked, (std::vector<dev_t>{number, number}));
    EXPECT_TRUE(SameLine(LineOf(device), before));
    EXPECT_FALSE(device.HeldExclusively());

    // Nothing of ours is left on it: the next open finds it free.
    EXPECT_TRUE(SerialPort::Open(device.DevicePath()));
}

}  // namespace
