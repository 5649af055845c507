/*
 * Reads the COM names from the registry, sorts them and wraps each as an entry to offer. The key
 * is walked by index until no value is left; a missing key gives an empty list, while another
 * error fails the whole call rather than returning part of the ports.
 */
#include "serial/SerialPortListWin32.h"
#include "serial/SerialPortList.h"

#include "platform/Win32Text.h"
#include "serial/PortNameOrder.h"

#include <windows.h>

#include <memory>
#include <type_traits>

namespace {

struct KeyCloser {
    void operator()(HKEY key) const noexcept { ::RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

}  // namespace

Result<std::vector<std::string>> ListSerialPorts()
{
    HKEY opened = nullptr;
    const LSTATUS status =
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, SerialCommKey, 0, SerialCommKeyAccess, &opened);
    // Windows makes the key when the first port appears.
    if (status == ERROR_FILE_NOT_FOUND)
        return std::vector<std::string>{};
    if (status != ERROR_SUCCESS)
        return Failure(SystemError(static_cast<int>(status)));
    const UniqueKey key(opened);

    // One value per port: the driver's device name, and the port's COM name as its data.
    std::vector<std::string> ports;
    std::wstring name(256, L'\0');
    std::wstring data(64, L'\0');
    for (DWORD index = 0;;) {
        // The call overwrites both lengths, so each round sets them anew: the name's in
        // characters, the data's in bytes (64 characters are 128).
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataBytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        DWORD type = 0;
        const LSTATUS got = ::RegEnumValueW(key.get(), index, name.data(), &nameLength, nullptr, &type,
                                            reinterpret_cast<BYTE*>(data.data()), &dataBytes);
        if (got == ERROR_NO_MORE_ITEMS)
            break;
        if (got == ERROR_MORE_DATA) {
            // Either buffer may have been too short, so both grow and the same index is read
            // again. With 64 characters and 300 bytes reported, the data gets max(128, 151) = 151.
            name.resize(name.size() * 2);
            data.resize(std::max<std::size_t>(data.size() * 2, dataBytes / sizeof(wchar_t) + 1));
            continue;
        }
        if (got != ERROR_SUCCESS)
            return Failure(SystemError(static_cast<int>(got)));
        ++index;
        if (type != REG_SZ)
            continue;
        // The data need not end with a NUL, and may end with several.
        std::wstring_view port(data.data(), dataBytes / sizeof(wchar_t));
        // With no NUL, find() gives npos and substr() keeps the whole text.
        port = port.substr(0, port.find(L'\0'));
        if (!port.empty())
            ports.push_back(Narrow(port));
    }
    SortNaturally(ports);
    return ports;
}

Result<std::vector<ListedPort>> ListPortsToOffer()
{
    std::vector<ListedPort> listed;
    for (const std::string& port : TRY(ListSerialPorts()))
        listed.push_back({.name = port, .toolTip = port});
    return listed;
}
