// What a serial port does the same way on every system; the rest is in SerialPortPosix.cpp and
// SerialPortWin32.cpp.

#include "serial/SerialPort.h"

#include <utility>

SerialPort::~SerialPort() { Close(); }

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept
{
    if (this != &other) {
        Close();
        handle_ = std::move(other.handle_);
        path_ = std::move(other.path_);
        state_ = std::move(other.state_);
    }
    return *this;
}

Result<SerialPort, PortOpenFailure> SerialPort::Open(std::string_view portName) { return Open(portName, {}); }
