#include "link/ReaderPorts.h"

namespace {

// The reader talks 2400 bit/s, 8N1, and is only ever listened to.
constexpr LineSettings CardReaderLine{
    .baudRate = 2400,
    .dataBits = 8,
    .parity = Parity::None,
    .stopBits = StopBits::One,
    .hardwareFlowControl = false,
    // XON/XOFF would drop the bytes 0x11 and 0x13 out of card codes and make the kernel transmit
    // on a line we never write to.
    .softwareFlowControl = false,
};

class SystemReaderPort final : public ReaderPort {
public:
    explicit SystemReaderPort(SerialPort port) : port_(std::move(port)) {}

    std::optional<std::size_t> QueuedBytes() override { return port_.QueuedBytes(); }
    SerialPort::Received Read(std::span<std::uint8_t> buffer) override { return port_.Read(buffer); }
    SerialPort::Handle NativeHandle() const override { return port_.NativeHandle(); }

private:
    SerialPort port_;
};

}  // namespace

Result<std::unique_ptr<ReaderPort>, PortOpenFailure> SystemReaderPorts::Open(const std::string& portName)
{
    Result<SerialPort, PortOpenFailure> port = SerialPort::Open(portName);
    if (!port)
        return Failure(port.Error());
    // A half-configured line could echo the reader's bytes back to it; such a port is not open.
    if (!port->Configure(CardReaderLine))
        return Failure(LineNotConfigured(port->Path()));
    port->SetModemLines(/*dtr=*/false, /*rts=*/false);
    // The kernel's input queue is fixed (4 KB) and nothing waits on line events, so there are no
    // queue sizes or event masks to set.
    return std::unique_ptr<ReaderPort>(std::make_unique<SystemReaderPort>(std::move(*port)));
}

std::optional<SerialDeviceIdentity> SystemReaderPorts::Identify(const std::string& portName)
{
#ifdef _WIN32
    return IdentifySerialDevice(portName);
#else
    return IdentifySerialDevice(portName, ttyClassFolder_);
#endif
}
