/*
 * Identifies an open port by looking its name up in a freshly read list of serial devices and
 * taking the instance path of the entry found.
 */
#include "serial/SerialDeviceIdentityWin32.h"
#include "serial/SerialDeviceIdentity.h"

// While the port is held open, the name still leads to the device opened.
std::optional<SerialDeviceIdentity> IdentifySerialDevice(std::string_view openedName, SerialPort::Device)
{
    return IdentifySerialDevice(openedName, ListSystemSerialDevices);
}

std::optional<SerialDeviceIdentity> IdentifySerialDevice(std::string_view openedName,
                                                         const ListWindowsSerialDevices& devices)
{
    const Result<std::vector<WindowsSerialDevice>> listed = devices();
    if (!listed)
        return std::nullopt;
    const WindowsSerialDevice* device = FindSerialDevice(openedName, *listed);
    // Without an instance path there is nothing to tell the device by, so such an entry counts as
    // not found.
    if (device == nullptr || device->instancePath.empty())
        return std::nullopt;
    return SerialDeviceIdentity{.instancePath = device->instancePath};
}
