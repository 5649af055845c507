/*
 * Sends a test's commands to pty-host as single text lines over one loopback TCP connection, held
 * from constructor to destructor. The public commands all go through Ask, which blocks until a
 * reply line comes, so a command that returns has been answered with OK; other replies become
 * exceptions.
 */
#include "PtyLine.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <stdexcept>

PtyLine::PtyLine()
{
    // Holds a port number, despite its name; the address is fixed to loopback below.
    const char* port = std::getenv("VORLIN_PTY_HOST");
    if (port == nullptr)
        throw std::runtime_error("VORLIN_PTY_HOST is not set: run the test through pty-host");
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
        throw std::runtime_error("WSAStartup failed");
    socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = ::htons(static_cast<u_short>(std::atoi(port)));
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    if (socket_ == INVALID_SOCKET
        || ::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot reach pty-host");
}

PtyLine::~PtyLine()
{
    ::closesocket(socket_);
    ::WSACleanup();
}

std::string PtyLine::Ask(const std::string& request)
{
    const std::string line = request + "\n";
    if (::send(socket_, line.data(), static_cast<int>(line.size()), 0) != static_cast<int>(line.size()))
        throw std::runtime_error("pty-host went away");
    std::string answer;
    char c = 0;
    // Reading single bytes takes nothing past the newline; a closed connection or an error also
    // ends the loop.
    while (::recv(socket_, &c, 1, 0) == 1 && c != '\n')
        answer += c;
    if (answer.rfind("OK", 0) != 0)
        throw std::runtime_error("pty-host: " + request + ": " + answer);
    // Skips "OK" and one separator: "OK SPEED 2400" gives "SPEED 2400", a bare "OK" an empty
    // string.
    return answer.size() > 3 ? answer.substr(3) : std::string();
}

void PtyLine::Open() { Ask("OPEN"); }

namespace {

// High nibble first, no separators: {0x04, 0xA1} becomes "04A1". As hex, a 0x0A byte cannot end
// the request line early.
std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const std::uint8_t byte : bytes) {
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0xF];
    }
    return hex;
}

}  // namespace

void PtyLine::Send(const std::vector<std::uint8_t>& bytes) { Ask("SEND " + Hex(bytes)); }

void PtyLine::SendJustAfterNextCount(const std::vector<std::uint8_t>& bytes)
{
    Ask("AFTERCOUNT " + Hex(bytes));
}

std::string PtyLine::Settings() { return Ask("LINE"); }

void PtyLine::HangUp() { Ask("HANGUP"); }
