#pragma once

// A window's registration for the system's word that a serial port's device has arrived
// (WM_DEVICECHANGE, DBT_DEVICEARRIVAL, for the COM-port device interface class), so that a reader
// that vanished is looked for when a device comes rather than on a timer.

#include <windows.h>

class SerialDeviceArrivals {
public:
    SerialDeviceArrivals() = default;
    // Registers `window`; Registered() says whether the system took it.
    explicit SerialDeviceArrivals(HWND window);
    ~SerialDeviceArrivals();
    SerialDeviceArrivals(SerialDeviceArrivals&& other) noexcept;
    SerialDeviceArrivals& operator=(SerialDeviceArrivals&& other) noexcept;
    SerialDeviceArrivals(const SerialDeviceArrivals&) = delete;
    SerialDeviceArrivals& operator=(const SerialDeviceArrivals&) = delete;

    bool Registered() const noexcept { return notification_ != nullptr; }

    // Whether a WM_DEVICECHANGE with these parameters says that a serial port's device arrived.
    static bool IsArrival(WPARAM event, LPARAM data);

private:
    HDEVNOTIFY notification_ = nullptr;
};
