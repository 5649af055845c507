#include "serial/PortOpenFailure.h"

#include "platform/Win32Text.h"

#include <windows.h>

#include <string>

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
    // not say who holds it. A folder or a file, refused with the same words, never gets here: only
    // a name that can be a port is opened (CanNameSerialPort).
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return PortBusy(path, {});
    default: failure.systemText = SystemErrorText(static_cast<std::uint32_t>(error)); return failure;
    }
}
