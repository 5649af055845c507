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
    SystemReaderPort(SerialPort port, std::optional<SerialDeviceIdentity> device)
        : port_(std::move(port)), device_(std::move(device))
    {
    }

    std::optional<std::size_t> QueuedBytes() override { return port_.QueuedBytes(); }
    SerialPort::Received Read(std::span<std::uint8_t> buffer) override { return port_.Read(buffer); }
    SerialPort::Handle NativeHandle() const override { return port_.WatchHandle(); }
    const std::optional<SerialDeviceIdentity>& Device() const override { return device_; }

private:
    SerialPort port_;
    std::optional<SerialDeviceIdentity> device_;
};

}  // namespace

Result<std::unique_ptr<ReaderPort>, PortOpenFailure> SystemReaderPorts::Open(const std::string& portName)
{
    return OpenDevice(portName, nullptr);
}

Result<std::unique_ptr<ReaderPort>, PortOpenFailure>
SystemReaderPorts::OpenIfSameDevice(const std::string& portName, const SerialDeviceIdentity& device)
{
    return OpenDevice(portName, &device);
}

Result<std::unique_ptr<ReaderPort>, PortOpenFailure>
SystemReaderPorts::OpenDevice(const std::string& portName, const SerialDeviceIdentity* wanted)
{
    // Asked last of the device opened, so what stays here is that device's identity.
    std::optional<SerialDeviceIdentity> identity;
    const auto isWanted = [&](SerialPort::Device device) {
        identity = Identify(portName, device);
        return wanted == nullptr || identity == *wanted;
    };
    Result<SerialPort, PortOpenFailure> port = SerialPort::Open(portName, isWanted);
    if (!port)
        return Failure(port.Error());
    // A half-configured line could echo the reader's bytes back to it; such a port is not open.
    if (!port->Configure(CardReaderLine))
        return Failure(LineNotConfigured(port->Path()));
    port->SetModemLines(/*dtr=*/false, /*rts=*/false);
    // Queue sizes and the events a window waits for are the port's own business (SerialPort::Open).
    return std::unique_ptr<ReaderPort>(
        std::make_unique<SystemReaderPort>(std::move(*port), std::move(identity)));
}

std::optional<SerialDeviceIdentity> SystemReaderPorts::Identify([[maybe_unused]] const std::string& portName,
                                                                [[maybe_unused]] SerialPort::Device device) const
{
#ifdef _WIN32
    // Asked while the port is held open, so the name still leads to the device opened.
    return IdentifySerialDevice(portName, devices_);
#else
    return IdentifySerialDevice(device, charDeviceFolder_);
#endif
}
