#pragma once

// Which names may be opened as a serial port on Windows, decided from the name before anything is
// opened. Opening is itself an act on what is opened: a named pipe's server sees a client connect,
// and a file, a disk or a console is held with share mode 0 against everyone else meanwhile. So
// only a name that can be a port is ever opened; asking the device afterwards comes too late.

#include "platform/Result.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The names of the system's ports (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, as ListSerialPorts reads
// them), or why the list cannot be read.
using ListedSerialPorts = std::function<Result<std::vector<std::string>>()>;

// Whether `portName` can name a serial port: a COM name, COM1 to COM4096 in any case, or a name
// that `listedPorts` gives (a virtual-port driver's CNCA0, say), either of them bare or in the
// device namespace (\\.\COM5, \\?\COM5). The list is asked for only when the name is no COM name,
// and a list that cannot be read lets only COM names through.
bool CanNameSerialPort(std::string_view portName, const ListedSerialPorts& listedPorts);

// The name to open a port by: in the device namespace, where every port is (COM10 and above, and
// names such as CNCA0, only there; a bare name would be a file in the current folder). A name
// already there is kept as it is.
std::string DeviceNamespaceName(std::string_view portName);

// Whether two names name the same port, as Windows compares them: without regard to case, bare or
// in the device namespace (com5, \\.\COM5 and \\?\COM5 are COM5).
bool SamePortName(std::string_view a, std::string_view b);
