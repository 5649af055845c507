#include "serial/SerialPort.h"

#include "platform/Win32Text.h"
#include "serial/SerialPortList.h"
#include "serial/WindowsPortName.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>

namespace {

// The line errors that make what came with them noise: a framing or parity error, a break, and
// bytes lost to an overrun of the UART or of the driver's queue.
constexpr DWORD LineErrors = CE_FRAME | CE_RXPARITY | CE_BREAK | CE_OVERRUN | CE_RXOVER;

BYTE ParityConstant(Parity parity)
{
    switch (parity) {
    case Parity::Odd: return ODDPARITY;
    case Parity::Even: return EVENPARITY;
    default: return NOPARITY;
    }
}

// What a wait for the port's events ends on: received bytes, and the line errors that make them
// noise.
constexpr DWORD WatchedEvents = EV_RXCHAR | EV_ERR | EV_BREAK;

UniqueHandle ManualResetEvent() { return UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

}  // namespace

struct SerialPort::EventWait {
    UniqueHandle ended = ManualResetEvent();  // the event that windows wait on
    OVERLAPPED overlapped{};
    DWORD events = 0;
    bool pending = false;
    // Cleared once a wait has ended with nothing to tell while the device is there: a driver (or
    // Wine's emulation on a pseudo-terminal) that cannot wait would end each new one at once.
    bool possible = true;
    UniqueHandle readDone = ManualResetEvent();
};

void SerialPort::EventWaitDeleter::operator()(EventWait* wait) const noexcept { delete wait; }

SerialPort::Handle SerialPort::WatchHandle() const noexcept { return wait_ ? wait_->ended.Get() : nullptr; }

bool SerialPort::CanWaitForEvents() const noexcept { return wait_ && wait_->possible; }

SerialPort::~SerialPort() { Close(); }

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = std::move(other.fd_);
        path_ = std::move(other.path_);
        wait_ = std::move(other.wait_);
        lineErrorPending_ = other.lineErrorPending_;
    }
    return *this;
}

Result<SerialPort, PortOpenFailure> SerialPort::Open(std::string_view portName) { return Open(portName, {}); }

Result<SerialPort, PortOpenFailure> SerialPort::Open(std::string_view portName, const DeviceCheck& wanted)
{
    // The name stays as the user typed it: it is what is shown and saved.
    std::string name(portName);
    if (name.empty())
        return Failure(ExplainPortError(name, ERROR_FILE_NOT_FOUND));
    // What cannot be a port is never opened: the open alone would act on it (a pipe's server sees
    // a client, a file is held against everyone else).
    if (!CanNameSerialPort(name, ListSerialPorts))
        return Failure(NotASerialDevice(name));

    // Share mode 0: Windows refuses everyone else while we hold the port, and refuses us while
    // anyone else does, so the reader's bytes are never split between two programs.
    // Overlapped, so that a wait for the port's events can be pending while it is read.
    const std::wstring device = Widen(DeviceNamespaceName(name));
    UniqueHandle port(::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr));
    if (!port.Valid())
        return Failure(ExplainPortError(name, static_cast<int>(::GetLastError())));
    // Asked before the queue, the events and the timeouts below are set on the device.
    if (wanted && !wanted(port.Get()))
        return Failure(OtherDeviceUnderName(name));

    // Only a communications device has a line to report: a file, a printer or NUL does not.
    DCB probe{};
    probe.DCBlength = sizeof probe;
    if (!::GetCommState(port.Get(), &probe))
        return Failure(NotASerialDevice(name));

    // A queue for 2000 bytes, eight seconds of the reader at 2400 bit/s; we never write. Drivers
    // may keep their own sizes, which is as good.
    (void)::SetupComm(port.Get(), 2000, 8);
    // ReadFile returns at once with what is queued, nothing included: reading never waits.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!::SetCommTimeouts(port.Get(), &timeouts))
        return Failure(LineNotConfigured(name));

    auto wait = std::unique_ptr<EventWait, EventWaitDeleter>(new EventWait);
    if (!wait->ended.Valid() || !wait->readDone.Valid())
        return Failure(ExplainPortError(name, static_cast<int>(::GetLastError())));
    wait->overlapped.hEvent = wait->ended.Get();
    // A port that takes no mask cannot be waited on; it is looked at as the window paces it.
    wait->possible = ::SetCommMask(port.Get(), WatchedEvents) != 0;
    if (!wait->possible)
        ::SetEvent(wait->ended.Get());

    SerialPort opened(std::move(port), std::move(name));
    opened.wait_ = std::move(wait);
    return opened;
}

bool SerialPort::Configure(const LineSettings& settings)
{
    DCB line{};
    line.DCBlength = sizeof line;
    if (settings.dataBits < 5 || settings.dataBits > 8 || !::GetCommState(fd_.Get(), &line))
        return false;

    line.BaudRate = settings.baudRate;
    line.ByteSize = static_cast<BYTE>(settings.dataBits);
    line.Parity = ParityConstant(settings.parity);
    line.StopBits = settings.stopBits == StopBits::Two ? TWOSTOPBITS : ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = settings.parity != Parity::None;

    // No flow control but what is asked for, and the modem lines stay where SetModemLines puts
    // them: a reader powered from DTR or RTS must not be switched on and off behind our back.
    line.fOutxCtsFlow = settings.hardwareFlowControl;
    line.fRtsControl = settings.hardwareFlowControl ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_DISABLE;
    line.fOutxDsrFlow = FALSE;
    line.fDsrSensitivity = FALSE;
    line.fDtrControl = DTR_CONTROL_DISABLE;
    // XON/XOFF would drop the bytes 0x11 and 0x13 out of card codes, and fNull the byte 0x00; all
    // three are code bytes.
    line.fOutX = settings.softwareFlowControl;
    line.fInX = settings.softwareFlowControl;
    line.fNull = FALSE;
    // An error must not stop reception until someone clears it: errors are read with every look
    // (ClearCommError) and make the bytes of that look noise.
    line.fAbortOnError = FALSE;
    return ::SetCommState(fd_.Get(), &line) != 0;
}

void SerialPort::SetModemLines(bool dtr, bool rts)
{
    (void)::EscapeCommFunction(fd_.Get(), dtr ? SETDTR : CLRDTR);
    (void)::EscapeCommFunction(fd_.Get(), rts ? SETRTS : CLRRTS);
}

SerialPort::WaitEnd SerialPort::FinishEventWait()
{
    EventWait& wait = *wait_;
    if (!wait.pending)
        return WaitEnd::Told;
    DWORD ignored = 0;
    if (::GetOverlappedResult(fd_.Get(), &wait.overlapped, &ignored, FALSE)) {
        wait.pending = false;
        return wait.events != 0 ? WaitEnd::Told : WaitEnd::GaveUp;
    }
    if (::GetLastError() == ERROR_IO_INCOMPLETE)
        return WaitEnd::NotYet;
    // Ended in an error: the device gone (which the look finds out), or a wait given up.
    wait.pending = false;
    return WaitEnd::GaveUp;
}

void SerialPort::StartEventWait()
{
    EventWait& wait = *wait_;
    if (wait.pending || !wait.possible)
        return;
    ::ResetEvent(wait.ended.Get());
    wait.events = 0;
    if (::WaitCommEvent(fd_.Get(), &wait.events, &wait.overlapped)) {
        // Ended at once: the event says so until the next look.
        ::SetEvent(wait.ended.Get());
        return;
    }
    if (::GetLastError() == ERROR_IO_PENDING) {
        wait.pending = true;
        return;
    }
    wait.possible = false;
    ::SetEvent(wait.ended.Get());
}

std::optional<std::size_t> SerialPort::LookAtQueue()
{
    DWORD errors = 0;
    COMSTAT status{};
    // Fails once the device has gone: an adapter unplugged, the port's driver unloaded.
    if (!::ClearCommError(fd_.Get(), &errors, &status))
        return std::nullopt;
    // An error with nothing queued belongs to no byte we will read.
    if ((errors & LineErrors) != 0 && status.cbInQue > 0)
        lineErrorPending_ = true;
    return static_cast<std::size_t>(status.cbInQue);
}

std::optional<std::size_t> SerialPort::QueuedBytes()
{
    if (!wait_)
        return LookAtQueue();
    if (FinishEventWait() == WaitEnd::GaveUp) {
        // A wait that ended with nothing to tell on a device that is still there will end so
        // again: the port cannot be waited on, and its event stays set.
        if (!LookAtQueue())
            return std::nullopt;
        wait_->possible = false;
        ::SetEvent(wait_->ended.Get());
    }
    // The wait starts before the count, so that a byte that comes after the count ends it.
    StartEventWait();
    return LookAtQueue();
}

SerialPort::Received SerialPort::Read(std::span<std::uint8_t> buffer)
{
    // Errors since the last look belong to the bytes that are queued now, which this read takes.
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(fd_.Get(), &errors, &status))
        return {.read = 0, .size = 0, .lineError = false};
    if ((errors & LineErrors) != 0)
        lineErrorPending_ = true;

    // Only what is queued: the time-outs make a read end at once, but an overlapped read of a
    // port with nothing queued may still wait for a byte (Wine's does).
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>({buffer.size(), status.cbInQue, MAXDWORD}));
    if (wanted == 0)
        return {.read = 0, .size = 0, .lineError = false};
    OVERLAPPED reading{};
    reading.hEvent = wait_->readDone.Get();
    const bool read = ::ReadFile(fd_.Get(), buffer.data(), wanted, &got, &reading)
        || (::GetLastError() == ERROR_IO_PENDING && ::GetOverlappedResult(fd_.Get(), &reading, &got, TRUE));
    if (!read || got == 0)
        return {.read = 0, .size = 0, .lineError = false};
    const bool lineError = lineErrorPending_;
    lineErrorPending_ = false;
    return {.read = got, .size = got, .lineError = lineError};
}

void SerialPort::Close() noexcept
{
    if (wait_ && wait_->pending) {
        // A new mask ends a pending wait, as a cancel does; the system writes its end into our
        // OVERLAPPED, which must outlive it, so the end is awaited before the handle goes.
        (void)::SetCommMask(fd_.Get(), 0);
        (void)::CancelIoEx(fd_.Get(), &wait_->overlapped);
        DWORD ignored = 0;
        (void)::GetOverlappedResult(fd_.Get(), &wait_->overlapped, &ignored, TRUE);
        wait_->pending = false;
    }
    wait_.reset();
    // Windows releases the exclusive hold with the handle.
    fd_.Reset();
    lineErrorPending_ = false;
}
