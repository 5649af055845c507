// The serial ports offered in the dialog: what the kernel has registered, as it lists them, and the
// lasting names udev gives them.

#include "serial/SerialPortListPosix.h"
#include "support/FakeSerialTree.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FakeTtyClass : public ::testing::Test {
protected:
    void Add(const std::string& name, bool hasDevice, const char* uartType = nullptr)
    {
        tree.AddPort(name, hasDevice, uartType);
    }

    FakeSerialTree tree{"port-list"};
    const fs::path root = tree.TtyClass();
};

TEST_F(FakeTtyClass, ListsDevicesWithHardwareBehindThemInTheKernelsOrder)
{
    Add("ttyS0", true, "4");       // a 16550A UART
    Add("ttyS1", true, "0");       // an unused serial-core slot
    Add("ttyUSB0", true);          // a USB adapter: no type attribute
    Add("ttyACM0", true);          // a CDC-ACM device
    Add("tty1", false);            // a virtual console
    Add("ptmx", false);            // the pseudo-terminal multiplexer
    Add("ttyS2", true, "garbage"); // an attribute we cannot read as a number counts as present

    const auto ports = ListSerialPorts(root);
    ASSERT_TRUE(ports.Ok());
    EXPECT_EQ(*ports, tree.PortsInListingOrder({"ttyS0", "ttyUSB0", "ttyACM0", "ttyS2"}));
}

TEST_F(FakeTtyClass, AnEmptyFolderListsNothing)
{
    const auto ports = ListSerialPorts(root);
    ASSERT_TRUE(ports.Ok());
    EXPECT_TRUE(ports->empty());
}

TEST_F(FakeTtyClass, SaysSoWhenTheFolderCannotBeRead)
{
    std::ofstream(root / "file") << "not a folder";
    const std::pair<fs::path, int> unreadable[] = {{root / "missing", ENOENT}, {root / "file", ENOTDIR}};
    for (const auto& [folder, why] : unreadable) {
        const auto ports = ListSerialPorts(folder);
        ASSERT_FALSE(ports.Ok()) << folder;
        EXPECT_EQ(ports.Error().systemCode, why) << folder;
    }
}

// A stand-in for /dev with its serial/by-id folder of relative links, as udev lays it out.
class FakeDevFolder : public FakeTtyClass {
protected:
    void SetUp() override
    {
        for (const char* device : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS4"})
            tree.AddDeviceNode(device);
    }

    void Link(const std::string& name, const fs::path& target) { tree.AddLastingName(name, target); }

    const fs::path dev = tree.Dev();
    const fs::path byId = tree.ById();
};

TEST_F(FakeDevFolder, ListsTheLastingNamesOfListedPortsSortedByName)
{
    Link("usb-Prolific_PL2303-if00-port0", "../../ttyUSB1");
    Link("usb-FTDI_FT232R_A10K3XYZ-if00-port0", "../../ttyUSB0");
    Link("usb-FTDI_FT232R_B20Q9ABC-if00-port0", "../../ttyUSB0");  // two names, one device
    Link("usb-Arduino_Uno_5573-if00", "../../ttyACM0");
    Link("usb-Unplugged_Adapter-if00-port0", "../../ttyUSB7");      // dangling
    Link("pci-Unregistered_UART", "../../ttyS4");                  // not among the ports
    Link("usb-Through_Another_Link-if00", byId / "usb-Arduino_Uno_5573-if00");

    const std::vector<std::string> ports = {"/dev/ttyS0", "/dev/ttyUSB1", "/dev/ttyUSB0", "/dev/ttyACM0"};
    const auto named = [&](const std::string& name, const std::string& device) {
        return StableSerialName{(byId / name).string(), device};
    };
    EXPECT_EQ(ListStableSerialNames(ports, byId),
              (std::vector<StableSerialName>{
                  named("usb-Arduino_Uno_5573-if00", "/dev/ttyACM0"),
                  named("usb-FTDI_FT232R_A10K3XYZ-if00-port0", "/dev/ttyUSB0"),
                  named("usb-FTDI_FT232R_B20Q9ABC-if00-port0", "/dev/ttyUSB0"),
                  named("usb-Prolific_PL2303-if00-port0", "/dev/ttyUSB1"),
                  named("usb-Through_Another_Link-if00", "/dev/ttyACM0"),
              }));
}

TEST_F(FakeDevFolder, NoFolderOrNoPortsMeansNoLastingNames)
{
    Link("usb-FTDI_FT232R_A10K3XYZ-if00-port0", "../../ttyUSB0");
    EXPECT_TRUE(ListStableSerialNames({"/dev/ttyUSB0"}, dev / "serial" / "by-path").empty());
    EXPECT_TRUE(ListStableSerialNames({}, byId).empty());
}

}  // namespace
