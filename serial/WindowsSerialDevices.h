#pragma once

// What Windows knows of the devices behind its COM ports, as SetupAPI lists the devices of the
// COM-port interface class, and what a port name is told by it: which device it leads to now, and
// the name Windows shows for that device. The list is a parameter wherever it is read, so that
// tests can give a made-up one.

#include "platform/Result.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct WindowsSerialDevice {
    // The device instance path Windows knows the device by (USB\VID_0403&PID_6001\A600XYZ). It stays
    // with the device: an adapter with a serial number has it in its path, one without has the USB
    // socket it is plugged in, a built-in port its place on the board.
    std::string instancePath;
    // The COM name the device has now (COM3), from its device key; a user or a driver may change it.
    std::string portName;
    // What Windows shows for the device ("USB-SERIAL CH340 (COM3)"); empty when it has no such name.
    std::string friendlyName;

    friend bool operator==(const WindowsSerialDevice&, const WindowsSerialDevice&) = default;
};

// The system's serial devices, or why they cannot be listed.
using ListWindowsSerialDevices = std::function<Result<std::vector<WindowsSerialDevice>>()>;

// The devices present now that offer the COM-port interface (GUID_DEVINTERFACE_COMPORT), through
// SetupAPI. None when there are none (ports that no device describes, such as Wine's, are not
// listed); fails when the list cannot be read.
Result<std::vector<WindowsSerialDevice>> ListSystemSerialDevices();

// The one device whose COM name is `portName` (compared as Windows compares port names, see
// SamePortName); nullptr when there is none, or when more than one claims the name, as then which
// one the name leads to cannot be told.
const WindowsSerialDevice* FindSerialDevice(std::string_view portName,
                                            const std::vector<WindowsSerialDevice>& devices);
