#pragma once

// What the card reader needs of its serial port, and of the system's ports to find and open one.
// The program uses the system's own (SystemReaderPorts); tests stand in for them.

#include "serial/PortOpenFailure.h"
#include "platform/Result.h"
#include "serial/SerialDeviceIdentity.h"
#include "serial/SerialPort.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

// A port opened with the reader's line: 2400 bit/s 8N1, no flow control, DTR and RTS off.
class ReaderPort {
public:
    virtual ~ReaderPort() = default;

    // The number of received bytes waiting to be read, or nothing when the device has gone.
    virtual std::optional<std::size_t> QueuedBytes() = 0;

    // Reads what is already waiting, at most buffer.size() bytes of the line; never waits.
    virtual SerialPort::Received Read(std::span<std::uint8_t> buffer) = 0;

    // What the window watches for readability.
    virtual SerialPort::Handle NativeHandle() const = 0;
};

class ReaderPorts {
public:
    virtual ~ReaderPorts() = default;

    // Opens the named port (see SerialDevicePath) for the reader alone, with the reader's line.
    virtual Result<std::unique_ptr<ReaderPort>, PortOpenFailure> Open(const std::string& portName) = 0;

    // What tells the device the name leads to now from any other; nothing when it leads nowhere
    // or the device has nothing to tell it by (see SerialDeviceIdentity).
    virtual std::optional<SerialDeviceIdentity> Identify(const std::string& portName) = 0;
};

// The system's serial ports. On Linux devices are identified through the sysfs tty class folder,
// which tests may replace.
class SystemReaderPorts final : public ReaderPorts {
public:
#ifdef _WIN32
    SystemReaderPorts() = default;
#else
    explicit SystemReaderPorts(std::filesystem::path ttyClassFolder = "/sys/class/tty")
        : ttyClassFolder_(std::move(ttyClassFolder))
    {
    }
#endif

    Result<std::unique_ptr<ReaderPort>, PortOpenFailure> Open(const std::string& portName) override;
    std::optional<SerialDeviceIdentity> Identify(const std::string& portName) override;

#ifndef _WIN32
private:
    std::filesystem::path ttyClassFolder_;
#endif
};
