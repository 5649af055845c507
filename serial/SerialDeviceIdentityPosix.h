#pragma once

// How Linux identifies a serial device (see IdentifySerialDevice), from a sysfs tree that tests may
// lay out in place of the system's.

#include "serial/SerialDeviceIdentity.h"

#include <filesystem>
#include <optional>

// Told by what SerialPort::Device says of it, its device number. A device, not a name: a name may
// lead elsewhere than its last component says (a node bind-mounted under another name, as a
// container is given a device), and changes hands. The device is found by its number in
// `charDeviceFolder`, the sysfs folder of character devices (/sys/dev/char).
std::optional<SerialDeviceIdentity> IdentifySerialDevice(SerialPort::Device device,
                                                         const std::filesystem::path& charDeviceFolder);
