#pragma once

#include <string>
#include <string_view>

// Windows' own name for a port: COM1 to COM9 also open by their bare names (an old DOS alias), but
// COM10 and above only in the device namespace, \\.\COM10. Every name goes there, so that all ports
// open alike and a bare name is never a file in the current folder (see DeviceNamespaceName).
std::wstring DeviceName(std::string_view portName);
