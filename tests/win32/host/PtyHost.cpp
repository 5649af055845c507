// Runs on the Linux side of a Wine test run and plays the far end of a serial line for the Windows
// test program it starts. Wine maps COM5 to a symbolic link; on the test's request this makes a
// fresh pseudo-terminal, points the link at it, sends bytes into it, reports the line settings the
// test put on it and hangs it up.
//
//     pty-host LINK COMMAND [ARGUMENTS...]
//
// The test talks to it over a TCP connection on 127.0.0.1, at the port named in the environment
// variable VORLIN_PTY_HOST, one line per request and one line per answer:
//     OPEN         a new pseudo-terminal behind LINK, the last one hung up   -> OK <device>
//     SEND <hex>   the bytes, as if the reader sent them                     -> OK
//     LINE         the line settings the device side has                     -> OK SPEED 2400 BITS 8 ...
//     HANGUP       closes our side, as an unplugged adapter would vanish      -> OK
//     AFTERCOUNT <hex>  the bytes, just after the program next counts the queue -> OK
// AFTERCOUNT leaves the bytes in LINK.after-count, where libpty-line-status.so (PtyLineStatus.cpp),
// loaded into the test program, takes them at that count and sends them with SEND on a connection
// of its own. The test program learns the port from VORLIN_PTY_HOST, the library the link from
// VORLIN_PTY_LINK. It ends with the test program's exit status.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

int master = -1;
// Requests come on more than one connection: the test's, and the preloaded library's.
std::mutex serving;

std::string Fail(const char* what) { return std::string("ERROR ") + what + ": " + std::strerror(errno); }

std::string Open(const std::string& link)
{
    if (master >= 0)
        ::close(master);
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return Fail("posix_openpt");
    const std::string device = ::ptsname(master);
    // Replaced in one step, so that Wine never finds the link missing.
    const std::string fresh = link + ".new";
    ::unlink(fresh.c_str());
    if (::symlink(device.c_str(), fresh.c_str()) != 0 || ::rename(fresh.c_str(), link.c_str()) != 0)
        return Fail("symlink");
    return "OK " + device;
}

std::string Send(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    if (::write(master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return Fail("write");
    return "OK";
}

unsigned Speed(speed_t speed)
{
    switch (speed) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    default: return 0;
    }
}

std::string Line()
{
    // On a pseudo-terminal's master side, tcgetattr reports the device side's settings.
    termios line{};
    if (::tcgetattr(master, &line) != 0)
        return Fail("tcgetattr");
    const auto flag = [](bool set) { return set ? " 1" : " 0"; };
    const tcflag_t size = line.c_cflag & CSIZE;
    const int bits = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
    const char parity = (line.c_cflag & PARENB) == 0 ? 'N' : (line.c_cflag & PARODD) != 0 ? 'O' : 'E';
    return "OK SPEED " + std::to_string(Speed(::cfgetispeed(&line))) + " BITS " + std::to_string(bits)
        + " PARITY " + parity + " STOP " + ((line.c_cflag & CSTOPB) != 0 ? "2" : "1") + " CRTSCTS"
        + flag(line.c_cflag & CRTSCTS) + " IXON" + flag(line.c_iflag & IXON) + " IXOFF"
        + flag(line.c_iflag & IXOFF) + " ICANON" + flag(line.c_lflag & ICANON) + " ECHO"
        + flag(line.c_lflag & ECHO);
}

std::string AfterCount(const std::string& link, const std::string& hex)
{
    // Written whole before the library can find it.
    const std::string armed = link + ".after-count";
    const std::string fresh = armed + ".new";
    FILE* file = std::fopen(fresh.c_str(), "w");
    if (file == nullptr)
        return Fail("fopen");
    const bool written = std::fputs(hex.c_str(), file) >= 0;
    if (std::fclose(file) != 0 || !written || ::rename(fresh.c_str(), armed.c_str()) != 0)
        return Fail("after-count");
    return "OK";
}

std::string Answer(const std::string& request, const std::string& link)
{
    const std::lock_guard lock(serving);
    if (request == "OPEN")
        return Open(link);
    if (request.rfind("SEND ", 0) == 0)
        return Send(request.substr(5));
    if (request == "LINE")
        return Line();
    if (request == "HANGUP") {
        ::close(master);
        master = -1;
        return "OK";
    }
    if (request.rfind("AFTERCOUNT ", 0) == 0)
        return AfterCount(link, request.substr(11));
    return "ERROR unknown request";
}

void Converse(int connection, const std::string& link)
{
    std::string pending;
    char buffer[512];
    for (ssize_t got; (got = ::read(connection, buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string request = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!request.empty() && request.back() == '\r')
                request.pop_back();
            const std::string answer = Answer(request, link) + "\n";
            if (::write(connection, answer.data(), answer.size()) < 0)
                break;
        }
    }
    ::close(connection);
}

void Serve(int listener, std::string link)
{
    // Each connection on a thread of its own: the library asks while the test's connection is open.
    for (;;) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            std::thread(Converse, connection, link).detach();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LINK COMMAND [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 4) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("pty-host: listen");
        return 2;
    }
    ::setenv("VORLIN_PTY_HOST", std::to_string(ntohs(address.sin_port)).c_str(), 1);
    ::setenv("VORLIN_PTY_LINK", argv[1], 1);

    const pid_t child = ::fork();
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        std::perror("pty-host: exec");
        ::_exit(127);
    }
    std::thread(Serve, listener, std::string(argv[1])).detach();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The serving thread may be inside accept(): leave without waiting for it.
    std::fflush(nullptr);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}
