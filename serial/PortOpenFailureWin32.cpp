#include "serial/PortOpenFailure.h"

#include "platform/Win32Text.h"
#include "serial/PortDeviceNameWin32.h"

#include <windows.h>

#include <string>

namespace {

// Whether the port name leads to a folder or a file rather than to a device: a name in the device
// namespace (\\.\COM5), or one that Windows reserves for a device anywhere (NUL, LPT1), is a device
// whatever it answers.
bool IsFileOrFolder(const std::string& portName)
{
    const std::wstring name = DeviceName(portName);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return false;
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    if (full.starts_with(L"\\\\.\\"))
        return false;
    return ::GetFileAttributesW(full.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

PortOpenFailure ExplainPortError(const std::string& path, int error)
{
    PortOpenFailure failure;
    failure.path = path;
    switch (static_cast<DWORD>(error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        failure.problem = path.empty() ? PortOpenProblem::NoName : PortOpenProblem::Missing;
        return failure;
    // A port that anyone has open is refused to everyone else with "access denied". Windows does
    // not say who holds it. A folder is refused with the same words, and so is a file that is
    // read-only or that another program holds: neither is a port.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return IsFileOrFolder(path) ? NotASerialDevice(path) : PortBusy(path, {});
    default: failure.systemText = SystemErrorText(static_cast<std::uint32_t>(error)); return failure;
    }
}
