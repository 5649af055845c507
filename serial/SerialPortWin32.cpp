#include "serial/SerialPort.h"

#include "serial/PortDeviceNameWin32.h"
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

}  // namespace

SerialPort::~SerialPort() { Close(); }

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = std::move(other.fd_);
        path_ = std::move(other.path_);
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
    UniqueHandle port(::CreateFileW(DeviceName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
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
    // A window can wait for received bytes (WaitCommEvent) instead of polling.
    (void)::SetCommMask(port.Get(), EV_RXCHAR);
    // ReadFile returns at once with what is queued, nothing included: reading never waits.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!::SetCommTimeouts(port.Get(), &timeouts))
        return Failure(LineNotConfigured(name));

    return SerialPort(std::move(port), std::move(name));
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

std::optional<std::size_t> SerialPort::QueuedBytes()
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

SerialPort::Received SerialPort::Read(std::span<std::uint8_t> buffer)
{
    // Errors since the last look belong to the bytes that are queued now, which this read takes.
    DWORD errors = 0;
    COMSTAT status{};
    if (::ClearCommError(fd_.Get(), &errors, &status) && (errors & LineErrors) != 0)
        lineErrorPending_ = true;

    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
    if (!::ReadFile(fd_.Get(), buffer.data(), wanted, &got, nullptr) || got == 0)
        return {.read = 0, .size = 0, .lineError = false};
    const bool lineError = lineErrorPending_;
    lineErrorPending_ = false;
    return {.read = got, .size = got, .lineError = lineError};
}

void SerialPort::Close() noexcept
{
    // Windows releases the exclusive hold with the handle.
    fd_.Reset();
    lineErrorPending_ = false;
}
