#pragma once

#include <string>
#include <string_view>

// The device path behind a port name. Settings files written on Windows name ports COM1, COM2, …,
// or \\.\COM1, \\.\COM2, … or \\?\COM1, \\?\COM2, … as Windows also accepts; those stand for
// the first, second, … built-in serial port. Every other name is already a path.
std::string SerialDevicePath(std::string_view portName);
