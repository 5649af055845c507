#pragma once

#include <windows.h>

// The COM-port device interface class, GUID_DEVINTERFACE_COMPORT: every device that is a COM port
// offers it. Written out here because ntddser.h, where the system's headers declare it, is meant for
// drivers and does not compile in a program.
inline constexpr GUID ComPortInterfaceClass{
    0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};
