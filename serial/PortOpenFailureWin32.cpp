#include "serial/PortOpenFailure.h"

#include <windows.h>

#include <string>

PortOpenFailure ExplainPortError(const std::string& path, const Error& error)
{
    PortOpenFailure failure;
    failure.path = path;
    switch (static_cast<DWORD>(error.systemCode)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        failure.problem = PortOpenProblem::Missing;
        return failure;
    // A port that anyone has open is refused to everyone else with "access denied". Windows does
    // not say who holds it. A folder or a file, refused with the same words, never gets here: only
    // a name that can be a port is opened (CanNameSerialPort).
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return PortBusy(path, {});
    default: failure.systemText = error.text; return failure;
    }
}
