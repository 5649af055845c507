/*
 * Scans the whole list even after a match, to catch a second claimant; the result points into the
 * caller's vector and is valid only as long as it.
 */
#include "serial/WindowsSerialDevices.h"

#include "serial/WindowsPortName.h"

const WindowsSerialDevice* FindSerialDevice(std::string_view portName,
                                            const std::vector<WindowsSerialDevice>& devices)
{
    const WindowsSerialDevice* found = nullptr;
    for (const WindowsSerialDevice& device : devices) {
        // A nameless device would otherwise match an empty port name.
        if (device.portName.empty() || !SamePortName(device.portName, portName))
            continue;
        if (found != nullptr)
            return nullptr;
        found = &device;
    }
    return found;
}
