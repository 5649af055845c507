// What tells the reader's device from another that gets its name: the USB adapter behind a port, as
// sysfs describes it, found through the port's kernel name or a lasting name.

#include "serial/SerialDeviceIdentity.h"
#include "support/FakeSerialTree.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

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

class DeviceIdentity : public ::testing::Test {
protected:
    std::optional<SerialDeviceIdentity> Identify(const fs::path& name)
    {
        return IdentifySerialDevice(name.string(), tree.TtyClass());
    }

    FakeSerialTree tree{"device-identity"};
};

TEST_F(DeviceIdentity, IsTheUsbDeviceBehindThePort)
{
    const struct {
        const char* what;
        FakeUsbAdapter adapter;
        const char* kernelName;
        SerialDeviceIdentity expected;
    } cases[] = {
        {"a usb-serial port", Reader, "ttyUSB0", {"0403", "6001", "00", "A10K3XYZ", ""}},
        {"a CDC-ACM port", CdcAcm, "ttyACM0", {"2341", "0043", "00", "5573", ""}},
        {"no serial number: its socket", WithoutSerial, "ttyUSB3", {"1a86", "7523", "00", "", "1-1.2"}},
        {"a dual adapter's second port", DualPortSecond, "ttyUSB1", {"0403", "6010", "01", "A10K3XYZ", ""}},
    };
    for (const auto& c : cases) {
        tree.AddUsbPort(c.kernelName, c.adapter);
        EXPECT_EQ(Identify(tree.Dev() / c.kernelName), c.expected) << c.what;
        tree.AddLastingName("usb-lasting-name", fs::path("../..") / c.kernelName);
        EXPECT_EQ(Identify(tree.ById() / "usb-lasting-name"), c.expected)
            << c.what << ", by its lasting name";
    }
}

TEST_F(DeviceIdentity, IsNothingForDevicesWithNothingToTellThemApart)
{
    tree.AddPort("ttyS0", /*hasDevice=*/true, "4");  // a built-in UART: a platform device, no USB
    tree.AddDeviceNode("ttyS0");
    tree.AddPort("tty1", /*hasDevice=*/false);  // a virtual console
    tree.AddDeviceNode("tty1");
    tree.AddDeviceNode("7");  // a pseudo-terminal's number: never registered as a class entry
    tree.AddUsbPort("ttyUSB0", Reader);
    tree.RemovePort("ttyUSB0");
    tree.AddLastingName("usb-FTDI_FT232R_A10K3XYZ-if00-port0", "../../ttyUSB0");  // left dangling

    for (const fs::path& name :
         {tree.Dev() / "ttyS0", tree.Dev() / "tty1", tree.Dev() / "7", tree.Dev() / "ttyUSB0",
          tree.ById() / "usb-FTDI_FT232R_A10K3XYZ-if00-port0", tree.Dev() / "no-such-port"})
        EXPECT_EQ(Identify(name), std::nullopt) << name;
}

// The reader is connected under a port name, vanishes, and a device appears that the name leads to
// again: is that device the reader?
TEST_F(DeviceIdentity, TellsTheReaderBackFromAnotherDeviceUnderItsName)
{
    const struct {
        const char* what;
        FakeUsbAdapter before;
        const char* kernelNameBefore;
        FakeUsbAdapter after;
        const char* kernelNameAfter;
        // Named by its lasting name, which udev points at whichever kernel name the adapter has.
        bool byLastingName;
        bool sameDevice;
    } cases[] = {
        {"the reader back under its kernel name", Reader, "ttyUSB0", Reader, "ttyUSB0", false, true},
        {"the reader back under a new kernel name", Reader, "ttyUSB0", Reader, "ttyUSB1", true, true},
        {"the reader back under its lasting name", Reader, "ttyUSB0", Reader, "ttyUSB0", true, true},
        {"the reader back in another socket", Reader, "ttyUSB0", ReaderInAnotherSocket, "ttyUSB0", false,
         true},
        {"an adapter without a serial number back in its socket", WithoutSerial, "ttyUSB0", WithoutSerial,
         "ttyUSB0", false, true},
        {"another adapter under the freed name", Reader, "ttyUSB0", SameModelOtherSerial, "ttyUSB0", false,
         false},
        {"another model in the reader's socket", Reader, "ttyUSB0", WithoutSerial, "ttyUSB0", false, false},
        {"an adapter without a serial number in another socket", WithoutSerial, "ttyUSB0",
         WithoutSerialInAnotherSocket, "ttyUSB0", false, false},
        {"the other port of the reader's dual adapter", DualPortFirst, "ttyUSB0", DualPortSecond, "ttyUSB0",
         false, false},
    };
    for (const auto& c : cases) {
        const fs::path lastingName = tree.ById() / "usb-reader-if00-port0";
        const fs::path portName = c.byLastingName ? lastingName : tree.Dev() / c.kernelNameBefore;

        tree.AddUsbPort(c.kernelNameBefore, c.before);
        tree.AddLastingName(lastingName.filename(), fs::path("../..") / c.kernelNameBefore);
        const std::optional<SerialDeviceIdentity> connected = Identify(portName);
        ASSERT_TRUE(connected.has_value()) << c.what;

        tree.RemovePort(c.kernelNameBefore);
        EXPECT_NE(Identify(portName), connected) << c.what << ": nothing is there";

        tree.AddUsbPort(c.kernelNameAfter, c.after);
        tree.AddLastingName(lastingName.filename(), fs::path("../..") / c.kernelNameAfter);
        EXPECT_EQ(Identify(portName) == connected, c.sameDevice) << c.what;
        tree.RemovePort(c.kernelNameAfter);
    }
}

}  // namespace
