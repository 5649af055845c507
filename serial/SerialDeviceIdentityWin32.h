#pragma once

// How Windows identifies a serial device (see IdentifySerialDevice), from a list of the system's
// serial devices that tests may make up.

#include "serial/SerialDeviceIdentity.h"
#include "serial/WindowsSerialDevices.h"

#include <optional>
#include <string_view>

// An open port's handle does not say which device it is on; the device that has the port's name now
// does, and while the port is held open its name cannot pass to another device. So the device is the
// one of `devices` whose COM name is the name the port was opened as. A list that cannot be read
// tells no device.
std::optional<SerialDeviceIdentity> IdentifySerialDevice(std::string_view openedName,
                                                         const ListWindowsSerialDevices& devices);
