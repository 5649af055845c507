#include "link/CardReader.h"

#include <algorithm>
#include <span>

ReaderPorts& CardReader::SystemPorts()
{
    static SystemReaderPorts ports;
    return ports;
}

Result<void, PortOpenFailure> CardReader::OpenPort(Clock::time_point now)
{
    return TakePort(ports_.Open(portName_), now);
}

Result<void, PortOpenFailure> CardReader::OpenPortOnDevice(const SerialDeviceIdentity& device,
                                                           Clock::time_point now)
{
    return TakePort(ports_.OpenIfSameDevice(portName_, device), now);
}

Result<void, PortOpenFailure> CardReader::TakePort(Result<std::unique_ptr<ReaderPort>, PortOpenFailure> port,
                                                   Clock::time_point now)
{
    port_ = TRY(std::move(port));
    // Forgets what a previous connection left behind; the reader may be in the middle of sending.
    reception_ = Reception(now, codeEnd_);
    return {};
}

Found CardReader::ReceiveArrivedBytes(Clock::time_point now)
{
    if (!IsOpen())
        return Found::Nothing;
    const Result<std::size_t> queued = port_->QueuedBytes();
    if (!queued)
        return Found::DeviceGone;
    if (*queued == 0) {
        reception_.FoundNothing(now);
        return Found::Nothing;
    }

    // All that was queued when we looked, and no more: bytes arriving meanwhile wait for the next
    // look, so a flood never keeps us from returning.
    for (std::size_t remaining = *queued; remaining > 0;) {
        const Result<SerialPort::Received> got =
            port_->Read(std::span(receiveBuffer_).first(std::min(remaining, receiveBuffer_.size())));
        // A read that fails takes nothing: the next look finds out whether the device has gone.
        if (!got || got->read == 0)
            break;
        // Even a read whose every byte was a line error's mark, or the start of one, tells that the
        // line was not at rest.
        reception_.TakeIn(std::span(receiveBuffer_).first(got->size), now, got->lineError);
        remaining -= std::min(remaining, got->read);
    }
    return Found::Bytes;
}

PollResult CardReader::PollReceiver(Clock::time_point now)
{
    const Found found = ReceiveArrivedBytes(now);
    const std::optional<Reception::Code> code = reception_.TakeCode();
    return {.found = found, .cardCode = code ? std::optional(FormatCardCode(*code)) : std::nullopt};
}

std::optional<CardReader::Clock::time_point> CardReader::NextLookDue() const
{
    if (!IsOpen())
        return std::nullopt;
    return reception_.RestVisibleAt();
}
