// What Windows knows of the devices behind its COM ports: the rules that take a port's identity and
// friendly name from the system's device list, against made-up lists; and the real SetupAPI list and
// device notifications under Wine, which lists no such devices and must say so rather than fail.

#include "serial/ComPortInterfaceClassWin32.h"
#include "serial/SerialDeviceIdentity.h"
#include "serial/SerialDeviceIdentityWin32.h"
#include "serial/WindowsSerialDevices.h"
#include "win32/SerialDeviceArrivals.h"

#include <dbt.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Devices = std::optional<std::vector<WindowsSerialDevice>>;

const WindowsSerialDevice Reader{"USB\\VID_0403&PID_6001\\A600XYZ", "COM3", "USB Serial Port (COM3)"};
const WindowsSerialDevice ReaderAsCom4{"USB\\VID_0403&PID_6001\\A600XYZ", "COM4", "USB Serial Port (COM4)"};
const WindowsSerialDevice OtherAdapterAsCom3{"USB\\VID_0403&PID_6001\\B20Q9AB", "COM3",
                                             "USB Serial Port (COM3)"};
const WindowsSerialDevice BuiltInPort{"ACPI\\PNP0501\\1", "COM1", "Communications Port (COM1)"};
const WindowsSerialDevice Ch340WithoutSerial{"USB\\VID_1A86&PID_7523\\5&2C1A3F&0&2", "COM7",
                                             "USB-SERIAL CH340 (COM7)"};

// The devices as the system would list them; nothing stands for a list that cannot be read.
ListWindowsSerialDevices Listing(Devices devices)
{
    return [devices]() -> Result<std::vector<WindowsSerialDevice>> {
        if (!devices)
            return Failure(SystemError(ERROR_ACCESS_DENIED));
        return *devices;
    };
}

struct TakeBackCase {
    const char* name;
    const char* portName;  // the port the reader was connected on, as the user wrote it
    Devices atConnect;     // what the system listed then
    const char* identity;  // the reader's identity then; nullptr for none
    Devices afterReturn;   // what the system lists when a device has arrived
    bool takenBack;        // whether the name now leads to that same device
};

std::ostream& operator<<(std::ostream& out, const TakeBackCase& c) { return out << c.name; }

// clang-format off
const TakeBackCase TakeBackCases[] = {
    {"SameAdapterUnderItsComNumber", "COM3", Devices{{BuiltInPort, Reader}},
     "USB\\VID_0403&PID_6001\\A600XYZ", Devices{{Reader, BuiltInPort}}, true},
    {"NameWrittenAnotherWay", "\\\\.\\com3", Devices{{Reader}},
     "USB\\VID_0403&PID_6001\\A600XYZ", Devices{{Reader}}, true},
    {"AdapterWithoutSerialInItsSocket", "COM7", Devices{{Ch340WithoutSerial}},
     "USB\\VID_1A86&PID_7523\\5&2C1A3F&0&2", Devices{{Ch340WithoutSerial}}, true},
    {"SameAdapterGivenAnotherComNumber", "COM3", Devices{{Reader}},
     "USB\\VID_0403&PID_6001\\A600XYZ", Devices{{ReaderAsCom4}}, false},
    {"AnotherAdapterGivenTheFreedNumber", "COM3", Devices{{Reader}},
     "USB\\VID_0403&PID_6001\\A600XYZ", Devices{{OtherAdapterAsCom3}}, false},
    {"TwoDevicesClaimTheNumber", "COM3", Devices{{Reader}},
     "USB\\VID_0403&PID_6001\\A600XYZ", Devices{{OtherAdapterAsCom3, Reader}}, false},
    {"ListUnreadableOnReturn", "COM3", Devices{{Reader}},
     "USB\\VID_0403&PID_6001\\A600XYZ", std::nullopt, false},
    // A built-in port is known by its place on the board, and is that port whatever else comes.
    {"BuiltInPort", "COM1", Devices{{BuiltInPort, Reader}},
     "ACPI\\PNP0501\\1", Devices{{BuiltInPort}}, true},
    // Ports that no device of the COM-port class claims (Wine's, a virtual port made without one)
    // have nothing to know them by, and are never taken back.
    {"PortNoDeviceClaims", "COM5", Devices{{BuiltInPort, Reader}},
     nullptr, Devices{{BuiltInPort, Reader}}, false},
    {"NoDevicesAtAll", "COM5", std::vector<WindowsSerialDevice>{}, nullptr, std::vector<WindowsSerialDevice>{}, false},
    {"ListUnreadableAtConnect", "COM3", std::nullopt, nullptr, Devices{{Reader}}, false},
    {"DeviceWithoutInstancePath", "COM3", Devices{{{"", "COM3", "Port (COM3)"}}},
     nullptr, Devices{{{"", "COM3", "Port (COM3)"}}}, false},
};
// clang-format on

class SerialDeviceTakeBack : public ::testing::TestWithParam<TakeBackCase> { };

TEST_P(SerialDeviceTakeBack, TakesBackOnlyTheSameDevice)
{
    const TakeBackCase& c = GetParam();
    const std::optional<SerialDeviceIdentity> connected =
        IdentifySerialDevice(c.portName, Listing(c.atConnect));
    if (c.identity == nullptr) {
        EXPECT_FALSE(connected);
        return;
    }
    ASSERT_TRUE(connected);
    EXPECT_EQ(connected->instancePath, c.identity);
    const std::optional<SerialDeviceIdentity> now = IdentifySerialDevice(c.portName, Listing(c.afterReturn));
    EXPECT_EQ(now == connected, c.takenBack);
}

INSTANTIATE_TEST_SUITE_P(Devices, SerialDeviceTakeBack, ::testing::ValuesIn(TakeBackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The real calls under Wine: its COM ports are no devices SetupAPI knows, so nothing is known of
// them, and nothing fails.
TEST(SystemSerialDevices, WineListsNoneAndKnowsNothingOfItsPorts)
{
    const Result<std::vector<WindowsSerialDevice>> devices = ListSystemSerialDevices();
    ASSERT_TRUE(devices) << "the list could not be read: " << devices.Error().text;
    for (const WindowsSerialDevice& device : *devices)
        ADD_FAILURE() << "Wine listed " << device.instancePath << " as " << device.portName;
    EXPECT_FALSE(IdentifySerialDevice("COM5", SerialPort::Device{}));
    EXPECT_FALSE(IdentifySerialDevice("COM1", SerialPort::Device{}));
}

// A window that registers for the COM-port class's arrivals, and the messages that are such an
// arrival.
TEST(SerialDeviceArrivals, RegistersAWindowAndTellsArrivalsOfSerialDevices)
{
    const HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    {
        const SerialDeviceArrivals arrivals(window);
        EXPECT_TRUE(arrivals.Registered());
    }
    ::DestroyWindow(window);

    DEV_BROADCAST_DEVICEINTERFACE_W port{};
    port.dbcc_size = sizeof port;
    port.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    port.dbcc_classguid = ComPortInterfaceClass;
    DEV_BROADCAST_DEVICEINTERFACE_W otherClass = port;
    // The ports setup class: the same devices, but not the interface registered for.
    otherClass.dbcc_classguid = {
        0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
    DEV_BROADCAST_HDR volume{};
    volume.dbch_size = sizeof volume;
    volume.dbch_devicetype = DBT_DEVTYP_VOLUME;
    const auto data = [](const auto& broadcast) { return reinterpret_cast<LPARAM>(&broadcast); };

    EXPECT_TRUE(SerialDeviceArrivals::IsArrival(DBT_DEVICEARRIVAL, data(port)));
    EXPECT_FALSE(SerialDeviceArrivals::IsArrival(DBT_DEVICEREMOVECOMPLETE, data(port)));
    EXPECT_FALSE(SerialDeviceArrivals::IsArrival(DBT_DEVICEARRIVAL, data(otherClass)));
    EXPECT_FALSE(SerialDeviceArrivals::IsArrival(DBT_DEVICEARRIVAL, data(volume)));
    EXPECT_FALSE(SerialDeviceArrivals::IsArrival(DBT_DEVNODES_CHANGED, 0));
}

}  // namespace
