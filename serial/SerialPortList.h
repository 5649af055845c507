#pragma once

#include "platform/Result.h"

#include <string>
#include <vector>

// The serial ports that the system has registered: on Linux the kernel's, as device paths
// (/dev/ttyUSB0) in the order the kernel lists them (SerialPortListPosix.h); on Windows those in
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, as their COM names in natural order, COM2 before COM10
// (SerialPortListWin32.h). None when no port is registered; fails when the list itself cannot be
// read.
Result<std::vector<std::string>> ListSerialPorts();

// A port as "Konfiguracja" offers it: its name, and what its entry's tooltip says.
struct ListedPort {
    std::string name;
    std::string toolTip;

    friend bool operator==(const ListedPort&, const ListedPort&) = default;
};

// The ports to offer, in order: ListSerialPorts(), each with its name as its tooltip; on Linux
// after them the lasting names that lead to them (/dev/serial/by-id/…), with the port each leads to
// now. Fails as ListSerialPorts() does.
Result<std::vector<ListedPort>> ListPortsToOffer();
