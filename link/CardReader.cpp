#include "link/CardReader.h"

#include "platform/SerialDeviceName.h"

#include <sys/stat.h>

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

}  // namespace

bool CardReader::OpenPort(PortOpenFailure* failure)
{
    std::optional<SerialPort> port = SerialPort::Open(portName_, failure);
    if (!port)
        return false;
    // A half-configured line could echo the reader's bytes back to it; such a port is not open.
    if (!port->Configure(CardReaderLine)) {
        if (failure)
            *failure = LineNotConfigured(port->Path());
        return false;
    }
    port->SetModemLines(/*dtr=*/false, /*rts=*/false);
    // The kernel's input queue is fixed (4 KB) and nothing waits on line events, so there are no
    // queue sizes or event masks to set.

    port_ = std::move(*port);
    // Forgets what a previous connection left behind.
    reception_ = Reception{};
    return true;
}

void CardReader::ClosePort() noexcept { port_.Close(); }

bool CardReader::PortPresent() const
{
    struct stat device{};
    return ::stat(SerialDevicePath(portName_).c_str(), &device) == 0;
}
