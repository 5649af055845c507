#include "link/CardReader.h"

#include "platform/SerialDeviceName.h"

#include <algorithm>
#include <span>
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

bool CardReader::OpenPort(Clock::time_point now, PortOpenFailure* failure)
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
    // Forgets what a previous connection left behind; the reader may be in the middle of sending.
    reception_ = Reception(now);
    return true;
}

void CardReader::ClosePort() noexcept { port_.Close(); }

bool CardReader::PortPresent() const
{
    struct stat device { };
    return ::stat(SerialDevicePath(portName_).c_str(), &device) == 0;
}

Arrival CardReader::ReceiveArrivedBytes(Clock::time_point now)
{
    if (!IsOpen())
        return Arrival::Nothing;
    const std::optional<std::size_t> queued = port_.QueuedBytes();
    if (!queued)
        return Arrival::DeviceGone;
    if (*queued == 0) {
        reception_.TakeIn({}, now);
        return Arrival::Nothing;
    }

    // All that was queued when we looked, and no more: bytes arriving meanwhile wait for the next
    // look, so a flood never keeps us from returning.
    for (std::size_t remaining = *queued; remaining > 0;) {
        const SerialPort::Received got =
            port_.Read(std::span(receiveBuffer_).first(std::min(remaining, receiveBuffer_.size())));
        if (got.read == 0)
            break;
        reception_.TakeIn(std::span(receiveBuffer_).first(got.size), now, got.lineError);
        remaining -= std::min(remaining, got.read);
    }
    return Arrival::Bytes;
}

PollResult CardReader::PollReceiver(Clock::time_point now)
{
    if (!IsOpen())
        return {};
    if (ReceiveArrivedBytes(now) == Arrival::DeviceGone)
        return {.cardCode = std::nullopt, .deviceGone = true};
    if (const auto code = reception_.TakeCode())
        return {.cardCode = FormatCardCode(*code), .deviceGone = false};
    return {};
}

std::optional<CardReader::Clock::time_point> CardReader::NextLookDue() const
{
    if (!IsOpen())
        return std::nullopt;
    return reception_.RestVisibleAt();
}
