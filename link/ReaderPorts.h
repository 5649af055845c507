#pragma once

// What the card reader needs of its serial port, and of the system's ports to find and open one.
// The program uses the system's own (SystemReaderPorts); tests stand in for them.

#include "serial/PortOpenFailure.h"
#include "platform/Result.h"
#include "serial/SerialDeviceIdentity.h"
#include "serial/SerialPort.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

// A port opened with the reader's line: 2400 bit/s 8N1, no flow control, DTR and RTS off.
class ReaderPort {
public:
    virtual ~ReaderPort() = default;

    // The number of received bytes waiting to be read; fails when the device has gone.
    virtual Result<std::size_t> QueuedBytes() = 0;

    // Reads what is already waiting, at most buffer.size() bytes of the line; never waits (see
    // SerialPort::Read).
    virtual Result<SerialPort::Received> Read(std::span<std::uint8_t> buffer) = 0;

    // What the window waits on to learn that the port has something to say (see
    // SerialPort::WatchHandle).
    virtual SerialPort::Handle WatchHandle() const = 0;

    // What identifies the device the port is open on, as read from the device opened; nothing when
    // the device has nothing to tell it by (see SerialDeviceIdentity).
    virtual const std::optional<SerialDeviceIdentity>& Device() const = 0;
};

class ReaderPorts {
public:
    virtual ~ReaderPorts() = default;

    // Opens the named port (see SerialDevicePath) for the reader alone, with the reader's line.
    virtual Result<std::unique_ptr<ReaderPort>, PortOpenFailure> Open(const std::string& portName) = 0;

    // Opens the named port as Open does, but only when the device opened is the one `device`
    // identifies: any other device is let go before anything on it is changed, and the open fails
    // as OtherDevice. A name is handed to the next device as soon as it is free.
    virtual Result<std::unique_ptr<ReaderPort>, PortOpenFailure>
    OpenIfSameDevice(const std::string& portName, const SerialDeviceIdentity& device) = 0;
};

// The system's serial ports. Devices are identified by IdentifySerialDevice, or by what a test
// gives in its place.
class SystemReaderPorts final : public ReaderPorts {
public:
    SystemReaderPorts();
    explicit SystemReaderPorts(IdentifyDevice identify) : identify_(std::move(identify)) { }

    Result<std::unique_ptr<ReaderPort>, PortOpenFailure> Open(const std::string& portName) override;
    Result<std::unique_ptr<ReaderPort>, PortOpenFailure>
    OpenIfSameDevice(const std::string& portName, const SerialDeviceIdentity& device) override;

private:
    // Opens the port, only on the device `wanted` identifies when there is one.
    Result<std::unique_ptr<ReaderPort>, PortOpenFailure> OpenDevice(const std::string& portName,
                                                                    const SerialDeviceIdentity* wanted);

    IdentifyDevice identify_;
};
