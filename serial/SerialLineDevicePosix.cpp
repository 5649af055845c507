#include "serial/SerialLineDevicePosix.h"

#include <algorithm>
#include <array>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;

namespace {

// Device numbers as the kernel's Documentation/admin-guide/devices.txt lists them.
constexpr unsigned VirtualConsoleAndSerialMajor = 4;  // tty0-tty63 consoles, ttyS0 on from minor 64
constexpr unsigned FirstSerialMinor = 64;
constexpr unsigned AlternateTtyMajor = 5;           // /dev/tty, /dev/console, /dev/ptmx, /dev/ttyprintk
constexpr unsigned FirstPseudoTerminalMajor = 136;  // UNIX98 device sides, 256 to a major
constexpr unsigned LastPseudoTerminalMajor = 143;

// Serial drivers with a fixed major, for when sysfs cannot be read (a container without it).
constexpr std::array SerialMajors = {
    166u,  // ttyACM: USB modems and CDC-ACM devices
    188u,  // ttyUSB: USB serial adapters
    204u,  // low-density serial ports: ttyAMA and other built-in UARTs
    216u,  // rfcomm: Bluetooth serial ports
};

bool IsPseudoTerminalMajor(unsigned major)
{
    return major >= FirstPseudoTerminalMajor && major <= LastPseudoTerminalMajor;
}

// sysfs links each device number to the device it names: a tty with hardware behind it (a UART, a
// USB adapter) has a "device" link there; virtual consoles and other software ttys have none.
bool SysfsShowsSerialHardware(dev_t device, const fs::path& sysfs)
{
    const fs::path entry =
        sysfs / "dev" / "char" / (std::to_string(::major(device)) + ":" + std::to_string(::minor(device)));
    std::error_code error;
    const bool isTty = fs::read_symlink(entry / "subsystem", error).filename() == "tty";
    return !error && isTty && fs::exists(entry / "device", error);
}

}  // namespace

bool IsSerialLine(dev_t device, const fs::path& sysfs)
{
    const unsigned major = ::major(device);
    const unsigned minor = ::minor(device);
    if (IsPseudoTerminalMajor(major))
        return true;
    if (major == VirtualConsoleAndSerialMajor)
        return minor >= FirstSerialMinor;
    if (major == AlternateTtyMajor)
        return false;
    return std::ranges::find(SerialMajors, major) != SerialMajors.end()
        || SysfsShowsSerialHardware(device, sysfs);
}

std::optional<unsigned> PseudoTerminalIndex(dev_t device)
{
    const unsigned major = ::major(device);
    if (!IsPseudoTerminalMajor(major))
        return std::nullopt;
    return (major - FirstPseudoTerminalMajor) * 256 + ::minor(device);
}
