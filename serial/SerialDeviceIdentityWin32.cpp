#include "serial/SerialDeviceIdentity.h"

std::optional<SerialDeviceIdentity> IdentifySerialDevice(std::string_view openedName,
                                                         const ListWindowsSerialDevices& devices)
{
    const std::optional<std::vector<WindowsSerialDevice>> listed = devices();
    if (!listed)
        return std::nullopt;
    const WindowsSerialDevice* device = FindSerialDevice(openedName, *listed);
    if (device == nullptr || device->instancePath.empty())
        return std::nullopt;
    return SerialDeviceIdentity{.instancePath = device->instancePath};
}
