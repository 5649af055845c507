#include "link/SerialConnection.h"

#include "link/PortState.h"
#include "link/Receiver.h"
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

bool OpenPort(PortOpenFailure* failure)
{
    std::optional<SerialPort> port = SerialPort::Open(PortName, failure);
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

    PortHandle = std::move(*port);
    PortOpen = true;
    ResetReception();
    return true;
}

void ClosePort()
{
    PortOpen = false;
    PortHandle.Close();
}

bool PortPresent()
{
    struct stat device{};
    return ::stat(SerialDevicePath(PortName).c_str(), &device) == 0;
}
