#include "platform/SerialPort.h"

#include "platform/SerialDeviceName.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::optional<speed_t> SpeedConstant(unsigned baudRate)
{
    switch (baudRate) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return std::nullopt;
    }
}

tcflag_t CharacterSize(int dataBits)
{
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

bool DeviceGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

}  // namespace

SerialPort::~SerialPort() { Close(); }

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = std::move(other.fd_);
    }
    return *this;
}

std::optional<SerialPort> SerialPort::Open(std::string_view portName)
{
    const std::string path = SerialDevicePath(portName);
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid())
        return std::nullopt;

    // Only a terminal device is a port; a regular file or a FIFO would otherwise "connect" and
    // have its bytes shown as card codes.
    termios probe{};
    if (::tcgetattr(fd.Get(), &probe) != 0)
        return std::nullopt;

    // TIOCEXCL keeps other programs out but root passes it; the lock also stops a second copy of
    // this program running as root. Without the lock we must not touch TIOCEXCL: it belongs to the
    // device, and clearing it would open the port under its current holder.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return std::nullopt;
    if (::ioctl(fd.Get(), TIOCEXCL) != 0)
        return std::nullopt;

    return SerialPort(std::move(fd));
}

bool SerialPort::Configure(const LineSettings& settings)
{
    const std::optional<speed_t> speed = SpeedConstant(settings.baudRate);
    termios line{};
    if (!speed || ::tcgetattr(fd_.Get(), &line) != 0)
        return false;

    // Raw and binary: the terminal line discipline would otherwise echo every received byte back
    // to the device, hold bytes back until a line end, and translate or swallow some of them.
    line.c_iflag &= ~(ICRNL | INLCR | IGNCR | ISTRIP | IUCLC | PARMRK | IMAXBEL | BRKINT | INPCK);
    line.c_oflag &= ~OPOST;
    line.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;

    line.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    line.c_cflag |= CharacterSize(settings.dataBits) | CLOCAL | CREAD;
    if (settings.parity != Parity::None) {
        line.c_cflag |= PARENB;
        line.c_iflag |= INPCK;
    }
    if (settings.parity == Parity::Odd)
        line.c_cflag |= PARODD;
    if (settings.stopBits == StopBits::Two)
        line.c_cflag |= CSTOPB;
    if (settings.hardwareFlowControl)
        line.c_cflag |= CRTSCTS;

    if (settings.softwareFlowControl)
        line.c_iflag |= IXON | IXOFF;
    else
        line.c_iflag &= ~(IXON | IXOFF | IXANY);

    ::cfsetispeed(&line, *speed);
    ::cfsetospeed(&line, *speed);
    return ::tcsetattr(fd_.Get(), TCSANOW, &line) == 0;
}

void SerialPort::SetModemLines(bool dtr, bool rts)
{
    int raise = 0;
    int lower = 0;
    (dtr ? raise : lower) |= TIOCM_DTR;
    (rts ? raise : lower) |= TIOCM_RTS;
    if (raise != 0)
        (void)::ioctl(fd_.Get(), TIOCMBIS, &raise);
    if (lower != 0)
        (void)::ioctl(fd_.Get(), TIOCMBIC, &lower);
}

std::optional<std::size_t> SerialPort::QueuedBytes()
{
    int queued = 0;
    if (::ioctl(fd_.Get(), FIONREAD, &queued) != 0)
        return DeviceGone(errno) ? std::nullopt : std::optional<std::size_t>(0);
    return static_cast<std::size_t>(queued > 0 ? queued : 0);
}

std::size_t SerialPort::Read(std::span<std::byte> buffer)
{
    ssize_t got;
    do {
        got = ::read(fd_.Get(), buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

void SerialPort::Close() noexcept
{
    if (!fd_.Valid())
        return;
    // Exclusivity is a property of the device, not of our descriptor: hand it back before leaving.
    (void)::ioctl(fd_.Get(), TIOCNXCL);
    (void)::flock(fd_.Get(), LOCK_UN);
    fd_.Reset();
}
