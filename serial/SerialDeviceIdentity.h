#pragma once

#include "serial/SerialPort.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32

// What tells one serial device from any other: the device instance path Windows knows it by (see
// WindowsSerialDevice). COM numbers are handed to another device once the one that had it is gone
// (a user or a driver may also move it), so a COM name says nothing about what is behind it; this
// does. A port that no device of the COM-port interface class claims has no identity at all.
struct SerialDeviceIdentity {
    std::string instancePath;

#else

// What tells one serial device from any other, as sysfs describes the USB adapter behind a port.
// Kernel names (/dev/ttyUSB0), device numbers and pseudo-terminal numbers are handed out again as
// soon as they are free, so a name or a number that comes back says nothing about what is behind
// it; this does.
//
// The rule, as the fields make it: an adapter with a serial number is that model with that serial
// number, in whichever USB socket it is plugged in. An adapter without one is that model in that
// socket: another adapter of the same model plugged into the socket the reader left cannot be told
// from the reader itself, and is most likely the reader's replacement. Devices that sysfs shows no
// USB device for (pseudo-terminals, built-in and PCI ports) have no identity at all.
struct SerialDeviceIdentity {
    // idVendor and idProduct of the USB device, as four hexadecimal digits.
    std::string vendorId;
    std::string productId;
    // Which of the device's interfaces the port belongs to: an adapter with two ports has two.
    std::string interfaceNumber;
    // The USB serial number; empty for an adapter without one.
    std::string serialNumber;
    // Where the adapter is plugged in: the bus and the hub ports down to it, as sysfs names the
    // device (1-1.2). Only for an adapter without a serial number; empty otherwise, so that a
    // reader moved to another socket is still itself.
    std::string usbPortPath;

#endif

    friend bool operator==(const SerialDeviceIdentity&, const SerialDeviceIdentity&) = default;
};

// The identity of the serial device a port is open on, asked while it is held open: the port was
// opened as `openedName`, and `device` is what the open port tells its device apart by. Nothing
// when the device has nothing to identify it by, or what would identify it cannot be read. Each
// system uses what tells the device: Linux the device number, as sysfs describes it
// (SerialDeviceIdentityPosix.h); Windows the name, as the list of its serial devices describes it
// (SerialDeviceIdentityWin32.h).
std::optional<SerialDeviceIdentity> IdentifySerialDevice(std::string_view openedName,
                                                         SerialPort::Device device);

// How a device is identified (IdentifySerialDevice); tests give others.
using IdentifyDevice = std::function<std::optional<SerialDeviceIdentity>(std::string_view openedName,
                                                                         SerialPort::Device device)>;
