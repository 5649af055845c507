#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32

// The serial ports that Windows has registered (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM), as their COM
// names, in natural order (COM2 before COM10). None when no port is registered; nothing when the
// list itself cannot be read.
std::optional<std::vector<std::string>> ListSerialPorts();

#else

// The serial ports that the kernel has registered, as device paths (/dev/ttyUSB0), in the order the
// kernel lists them. Nothing when the listing itself cannot be read. The folder is a parameter so
// that other trees can be listed in its place.
std::optional<std::vector<std::string>> ListSerialPorts(
    const std::filesystem::path& ttyClassFolder = "/sys/class/tty");

// A lasting name that udev gives a port (/dev/serial/by-id/usb-FTDI_...-if00-port0), and the kernel
// device it leads to now (/dev/ttyUSB0). Kernel numbers follow the order of plugging in; these names
// stay with the adapter.
struct StableSerialName {
    std::string path;
    std::string device;

    friend bool operator==(const StableSerialName&, const StableSerialName&) = default;
};

// The lasting names in byIdFolder that lead to one of `ports`, sorted by name so that the list reads
// the same each time. A missing folder (no adapter that has such names) gives none.
std::vector<StableSerialName> ListStableSerialNames(
    const std::vector<std::string>& ports,
    const std::filesystem::path& byIdFolder = "/dev/serial/by-id");

#endif
