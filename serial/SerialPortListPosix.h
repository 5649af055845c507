#pragma once

// What Linux tells of its serial ports beyond the list (SerialPortList.h): the lasting names udev
// gives them; and both read from folders that tests may lay out in place of the system's.

#include "platform/Result.h"
#include "serial/SerialPortList.h"

#include <filesystem>
#include <string>
#include <vector>

// ListSerialPorts() as it reads the tty class folder `ttyClassFolder` in place of /sys/class/tty.
Result<std::vector<std::string>> ListSerialPorts(const std::filesystem::path& ttyClassFolder);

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
std::vector<StableSerialName>
ListStableSerialNames(const std::vector<std::string>& ports,
                      const std::filesystem::path& byIdFolder = "/dev/serial/by-id");

// ListPortsToOffer() as it reads `ttyClassFolder` and `byIdFolder` in place of the system's.
Result<std::vector<ListedPort>> ListPortsToOffer(const std::filesystem::path& ttyClassFolder,
                                                 const std::filesystem::path& byIdFolder);
