// The serial ports offered in the dialog: what the kernel has registered, as it lists them, and the
// lasting names udev gives them.

#include "platform/SerialPortList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A small stand-in for /sys/class/tty.
class FakeTtyClass : public ::testing::Test {
protected:
    void TearDown() override { fs::remove_all(root); }

    void Add(const std::string& name, bool hasDevice, const char* uartType = nullptr)
    {
        fs::create_directories(root / name);
        if (hasDevice) {
            fs::create_directories(root / "devices" / name);
            fs::create_directory_symlink(root / "devices" / name, root / name / "device");
        }
        if (uartType != nullptr)
            std::ofstream(root / name / "type") << uartType << '\n';
    }

    // The entries in the order the folder lists them.
    std::vector<std::string> InListingOrder(std::vector<std::string> names) const
    {
        std::vector<std::string> ordered;
        for (const auto& entry : fs::directory_iterator(root)) {
            const std::string name = entry.path().filename();
            if (std::find(names.begin(), names.end(), name) != names.end())
                ordered.push_back("/dev/" + name);
        }
        return ordered;
    }

    const fs::path root = fs::temp_directory_path() / ("vorlin-tty-" + std::to_string(::getpid()));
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
    ASSERT_TRUE(ports.has_value());
    EXPECT_EQ(*ports, InListingOrder({"ttyS0", "ttyUSB0", "ttyACM0", "ttyS2"}));
}

TEST_F(FakeTtyClass, AnEmptyFolderListsNothing)
{
    fs::create_directories(root);
    const auto ports = ListSerialPorts(root);
    ASSERT_TRUE(ports.has_value());
    EXPECT_TRUE(ports->empty());
}

TEST_F(FakeTtyClass, SaysSoWhenTheFolderCannotBeRead)
{
    fs::create_directories(root);
    std::ofstream(root / "file") << "not a folder";
    for (const fs::path& unreadable : {root / "missing", root / "file"})
        EXPECT_FALSE(ListSerialPorts(unreadable).has_value()) << unreadable;
}

// A stand-in for /dev with its serial/by-id folder of relative links, as udev lays it out.
class FakeDevFolder : public FakeTtyClass {
protected:
    void SetUp() override
    {
        fs::create_directories(byId);
        for (const char* device : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS4"})
            std::ofstream(dev / device).put('\n');
    }

    void Link(const std::string& name, const fs::path& target)
    {
        fs::create_symlink(target, byId / name);
    }

    const fs::path dev = root / "dev";
    const fs::path byId = dev / "serial" / "by-id";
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
