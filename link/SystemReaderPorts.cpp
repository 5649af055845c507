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

    Result<std::size_t> QueuedBytes() override { return port_.QueuedBytes(); }
    Result<SerialPort::Received> Read(std::span<std::uint8_t> buffer) override { return port_.Read(buffer); }
    SerialPort::Handle WatchHandle() const override { return port_.WatchHandle(); }
    const std::optional<SerialDeviceIdentity>& Device() const override { return device_; }

private:
    SerialPort port_;
    std::optional<SerialDeviceIdentity> device_;
};

}  // namespace

SystemReaderPorts::SystemReaderPorts()
    : identify_([](std::string_view openedName, SerialPort::Device device) {
          return IdentifySerialDevice(openedName, device);
      })
{
}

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
        identity = identify_(portName, device);
        return wanted == nullptr || identity == *wanted;
    };
    SerialPort port = TRY(SerialPort::Open(portName, isWanted));
    // A half-configured line could echo the reader's bytes back to it; such a port is not open.
    if (!port.Configure(CardReaderLine))
        return Failure(LineNotConfigured(port.Path()));
    // A device without modem lines refuses to set them, and has none to power the reader from.
    (void)port.SetModemLines(/*dtr=*/false, /*rts=*/false);
    // Whatever else the system needs set on the port for reading it (on Windows the queue's size,
    // the time-outs and the events a window waits for) SerialPort::Open has set.
    return std::unique_ptr<ReaderPort>(
        std::make_unique<SystemReaderPort>(std::move(port), std::move(identity)));
}
