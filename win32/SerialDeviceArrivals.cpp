/*
 * Holds a device-notification handle that moves from owner to owner, null marking one with nothing
 * to give back, while IsArrival judges a message by its parameters alone.
 */
#include "win32/SerialDeviceArrivals.h"

#include "serial/ComPortInterfaceClassWin32.h"

#include <dbt.h>

#include <utility>

SerialDeviceArrivals::SerialDeviceArrivals(HWND window)
{
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = ComPortInterfaceClass;
    notification_ = ::RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

SerialDeviceArrivals::~SerialDeviceArrivals()
{
    if (notification_ != nullptr)
        ::UnregisterDeviceNotification(notification_);
}

SerialDeviceArrivals::SerialDeviceArrivals(SerialDeviceArrivals&& other) noexcept
    : notification_(std::exchange(other.notification_, nullptr))
{
}

SerialDeviceArrivals& SerialDeviceArrivals::operator=(SerialDeviceArrivals&& other) noexcept
{
    // Moved onto itself, the object would unregister its handle and then keep it, to be
    // unregistered a second time later.
    if (this != &other) {
        if (notification_ != nullptr)
            ::UnregisterDeviceNotification(notification_);
        notification_ = std::exchange(other.notification_, nullptr);
    }
    return *this;
}

bool SerialDeviceArrivals::IsArrival(WPARAM event, LPARAM data)
{
    if (event != DBT_DEVICEARRIVAL || data == 0)
        return false;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    // The common header tells which structure follows it; a DBT_DEVTYP_PORT arrival, for one,
    // carries no class GUID to compare.
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return false;
    const auto* device = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(data);
    return IsEqualGUID(device->dbcc_classguid, ComPortInterfaceClass);
}
