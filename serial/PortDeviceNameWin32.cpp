#include "serial/PortDeviceNameWin32.h"

#include "platform/Win32Text.h"

#include <algorithm>

std::wstring DeviceName(std::string_view portName)
{
    const bool comName = portName.size() > 3
        && std::equal(portName.begin(), portName.begin() + 3, "COM",
                      [](char actual, char expected) { return (actual & ~0x20) == expected; })
        && std::all_of(portName.begin() + 3, portName.end(), [](char c) { return c >= '0' && c <= '9'; });
    return comName ? L"\\\\.\\" + Widen(portName) : Widen(portName);
}
