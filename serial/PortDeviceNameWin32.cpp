/*
 * Puts the name into the device namespace first, then widens the result.
 */
#include "serial/PortDeviceNameWin32.h"

#include "platform/Win32Text.h"
#include "serial/WindowsPortName.h"

std::wstring DeviceName(std::string_view portName) { return Widen(DeviceNamespaceName(portName)); }
