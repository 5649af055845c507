// Which character devices can be a card reader's port, by device number: serial ports and the
// device sides of pseudo-terminals, never a virtual console, /dev/tty, /dev/console or /dev/ptmx.

#include "serial/SerialLineDevicePosix.h"
#include "sim/PseudoTerminal.h"
#include "support/Files.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

// Checks two functions that take a device number, IsSerialLine and PseudoTerminalIndex, against
// tables of numbers and expected answers. Sysfs says how a row's device appears in sysfs;
// FakeSysfs turns that into folders and links in a temporary folder, whose path goes to
// IsSerialLine as its root. The rows are added to one tree before the first is asked about, so
// each answer is given with the others present. The last test asks about a real pseudo-terminal
// and its multiplexer, with no root passed.
enum class Sysfs { Absent, TtyWithHardware, TtyWithoutHardware, OtherWithHardware };

// A stand-in for /sys, with /sys/dev/char/<major>:<minor> leading to the device's folder as the
// kernel lays it out: a "subsystem" link to its class, and a "device" link when hardware is behind it.
class FakeSysfs {
public:
    void Add(dev_t device, Sysfs kind)
    {
        // With no entry in the tree, the number itself has to settle the answer: 4:65 must still
        // pass as a serial port and 1:3 must still be turned down.
        if (kind == Sysfs::Absent)
            return;
        const std::string number = std::to_string(::major(device)) + ":" + std::to_string(::minor(device));
        const fs::path node = folder_.Path() / "devices" / number;
        fs::create_directories(node);
        fs::create_directories(folder_.Path() / "class" / "tty");
        fs::create_directories(folder_.Path() / "class" / "misc");
        fs::create_directories(folder_.Path() / "hardware");
        const char* subsystem = kind == Sysfs::OtherWithHardware ? "misc" : "tty";
        // Making a link that already exists throws, so a device number can be added once per tree;
        // two table rows with the same number would end the test here.
        fs::create_directory_symlink(folder_.Path() / "class" / subsystem, node / "subsystem");
        if (kind != Sysfs::TtyWithoutHardware)
            fs::create_directory_symlink(folder_.Path() / "hardware", node / "device");
        fs::create_directories(folder_.Path() / "dev" / "char");
        fs::create_directory_symlink(node, folder_.Path() / "dev" / "char" / number);
    }

    const fs::path& Root() const { return folder_.Path(); }

private:
    TempFolder folder_{"vorlin-sysfs"};
};

TEST(SerialLineDevice, TakesSerialPortsAndPseudoTerminalsOnly)
{
    // Within major 4 the minor decides: 63 is still a console, 64 is the first UART. The row for
    // 4:2 shows hardware and is refused all the same, so a "device" link must not be enough to let
    // a console pass.
    const struct {
        const char* name;
        unsigned major;
        unsigned minor;
        Sysfs sysfs;
        bool isSerialLine;
    } cases[] = {
        {"/dev/pts/3", 136, 3, Sysfs::Absent, true},
        {"/dev/pts/2047", 143, 255, Sysfs::Absent, true},
        {"/dev/ttyS0", 4, 64, Sysfs::TtyWithHardware, true},
        {"/dev/ttyS1 where sysfs cannot be read", 4, 65, Sysfs::Absent, true},
        {"/dev/ttyUSB0", 188, 0, Sysfs::Absent, true},
        {"/dev/ttyACM0", 166, 0, Sysfs::Absent, true},
        {"/dev/ttyAMA0", 204, 64, Sysfs::Absent, true},
        {"/dev/rfcomm0", 216, 0, Sysfs::Absent, true},
        {"a UART driver with a major of its own", 240, 0, Sysfs::TtyWithHardware, true},
        {"/dev/tty0", 4, 0, Sysfs::TtyWithoutHardware, false},
        {"/dev/tty1", 4, 1, Sysfs::TtyWithoutHardware, false},
        {"/dev/tty63", 4, 63, Sysfs::TtyWithoutHardware, false},
        {"/dev/tty2 even with hardware shown", 4, 2, Sysfs::TtyWithHardware, false},
        {"/dev/tty", 5, 0, Sysfs::TtyWithoutHardware, false},
        {"/dev/console", 5, 1, Sysfs::TtyWithoutHardware, false},
        {"/dev/ptmx", 5, 2, Sysfs::TtyWithoutHardware, false},
        {"/dev/ttyprintk", 5, 3, Sysfs::TtyWithoutHardware, false},
        {"a software tty with a major of its own", 241, 0, Sysfs::TtyWithoutHardware, false},
        {"/dev/null", 1, 3, Sysfs::Absent, false},
        {"a device that is not a tty", 10, 200, Sysfs::OtherWithHardware, false},
        {"a legacy pseudo-terminal", 3, 0, Sysfs::Absent, false},
        {"just below the pseudo-terminals", 135, 0, Sysfs::Absent, false},
        {"just above the pseudo-terminals", 144, 0, Sysfs::Absent, false},
    };
    FakeSysfs sysfs;
    for (const auto& c : cases)
        sysfs.Add(::makedev(c.major, c.minor), c.sysfs);
    for (const auto& c : cases)
        EXPECT_EQ(IsSerialLine(::makedev(c.major, c.minor), sysfs.Root()), c.isSerialLine) << c.name;
}

TEST(SerialLineDevice, NumbersPseudoTerminalsAsDevPtsDoes)
{
    // Each major from 136 to 143 holds 256 pseudo-terminals, so the index is (major - 136) * 256 +
    // minor: 137:0 gives 256, and 143:255 gives 7 * 256 + 255 = 2047.
    const struct {
        unsigned major;
        unsigned minor;
        std::optional<unsigned> index;
    } cases[] = {
        {136, 0, 0u},
        {136, 7, 7u},
        {137, 0, 256u},
        {143, 255, 2047u},
        {4, 64, std::nullopt},
        {5, 2, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PseudoTerminalIndex(::makedev(c.major, c.minor)), c.index) << c.major << ":" << c.minor;
}

TEST(SerialLineDevice, TellsThisSystemsPseudoTerminalFromItsMultiplexer)
{
    // Kept until the test ends, since the entry under /dev/pts goes away with the terminal.
    const PseudoTerminal terminal;
    struct stat device{};
    ASSERT_EQ(::stat(terminal.DevicePath().c_str(), &device), 0);
    EXPECT_TRUE(IsSerialLine(device.st_rdev));
    const std::string number = terminal.DevicePath().substr(std::string_view("/dev/pts/").size());
    // An empty index compares unequal to a number, so this also proves that one was found.
    EXPECT_EQ(PseudoTerminalIndex(device.st_rdev), std::stoul(number));

    struct stat multiplexer{};
    ASSERT_EQ(::stat("/dev/ptmx", &multiplexer), 0);
    EXPECT_FALSE(IsSerialLine(multiplexer.st_rdev));
}

}  // namespace
