/*
 * Lists the present COM-port devices by walking a SetupAPI device set and reading three strings
 * for each device: its instance path, the COM name in its registry key and its friendly name. Each
 * reader starts with a fixed buffer and grows it once when told that it is too small. A string
 * that cannot be read comes back empty and its device stays in the list; only a failure to open or
 * walk the set fails the whole call.
 */
#include "serial/WindowsSerialDevices.h"

#include "platform/Win32Text.h"

#include "serial/ComPortInterfaceClassWin32.h"

#include <setupapi.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

struct DeviceSetCloser {
    void operator()(HDEVINFO set) const noexcept { ::SetupDiDestroyDeviceInfoList(set); }
};
using UniqueDeviceSet = std::unique_ptr<std::remove_pointer_t<HDEVINFO>, DeviceSetCloser>;

struct KeyCloser {
    void operator()(HKEY key) const noexcept { ::RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// A string from the registry or SetupAPI: the data need not end with a NUL, and may end with several.
std::string TextOf(const std::wstring& data, DWORD bytes)
{
    // The byte count is cut to the buffer and halved into characters: 10 bytes are five of them,
    // "COM3" and its NUL, of which four are kept.
    std::wstring_view text(data.data(), std::min<std::size_t>(data.size(), bytes / sizeof(wchar_t)));
    return Narrow(text.substr(0, text.find(L'\0')));
}

std::string InstancePath(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    std::wstring path(256, L'\0');
    DWORD needed = 0;
    if (!::SetupDiGetDeviceInstanceIdW(set, &device, path.data(), static_cast<DWORD>(path.size()), &needed)) {
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return {};
        // The size needed is counted in characters here, not in bytes as in the two readers below.
        path.resize(needed);
        if (!::SetupDiGetDeviceInstanceIdW(set, &device, path.data(), static_cast<DWORD>(path.size()),
                                           nullptr))
            return {};
    }
    return TextOf(path, static_cast<DWORD>(path.size() * sizeof(wchar_t)));
}

// The COM name the ports class installer wrote into the device's own key.
std::string PortName(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    const HKEY opened = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    // Failure is INVALID_HANDLE_VALUE, not null, so it is tested before UniqueKey owns the handle:
    // unique_ptr skips only null and would try to close it.
    if (opened == INVALID_HANDLE_VALUE)
        return {};
    const UniqueKey key(opened);
    std::wstring data(64, L'\0');
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    LSTATUS status = ::RegQueryValueExW(key.get(), L"PortName", nullptr, &type,
                                        reinterpret_cast<BYTE*>(data.data()), &bytes);
    if (status == ERROR_MORE_DATA) {
        // The size needed is now in bytes; the extra character makes up for an odd count that the
        // division rounds down: 131 bytes give 66 characters, room for 132. The count is then set
        // again, as the call reads it as the buffer's size.
        data.resize(bytes / sizeof(wchar_t) + 1);
        bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        status = ::RegQueryValueExW(key.get(), L"PortName", nullptr, &type,
                                    reinterpret_cast<BYTE*>(data.data()), &bytes);
    }
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return {};
    return TextOf(data, bytes);
}

std::string FriendlyName(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    std::wstring data(128, L'\0');
    DWORD type = 0;
    DWORD bytes = 0;
    // The second attempt uses the size that the first reported; a name that has outgrown even that
    // is given up as empty.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, &type,
                                                reinterpret_cast<BYTE*>(data.data()),
                                                static_cast<DWORD>(data.size() * sizeof(wchar_t)), &bytes))
            return type == REG_SZ ? TextOf(data, bytes) : std::string();
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return {};
        data.resize(bytes / sizeof(wchar_t) + 1);
    }
    return {};
}

}  // namespace

Result<std::vector<WindowsSerialDevice>> ListSystemSerialDevices()
{
    const HDEVINFO opened = ::SetupDiGetClassDevsW(&ComPortInterfaceClass, nullptr, nullptr,
                                                   DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (opened == INVALID_HANDLE_VALUE)
        return Failure(SystemError(static_cast<int>(::GetLastError())));
    // Owned from here, so that each return below frees the set; the device records filled in the
    // loop mean something only together with it.
    const UniqueDeviceSet set(opened);

    std::vector<WindowsSerialDevice> devices;
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device{};
        // SetupAPI refuses a record whose size is not filled in.
        device.cbSize = sizeof device;
        if (!::SetupDiEnumDeviceInfo(set.get(), index, &device)) {
            const DWORD error = ::GetLastError();
            // The walk has no count to go by: this error is its normal end, and any other drops
            // the devices gathered so far.
            if (error == ERROR_NO_MORE_ITEMS)
                break;
            return Failure(SystemError(static_cast<int>(error)));
        }
        devices.push_back({.instancePath = InstancePath(set.get(), device),
                           .portName = PortName(set.get(), device),
                           .friendlyName = FriendlyName(set.get(), device)});
    }
    return devices;
}
