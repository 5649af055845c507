#pragma once

// The far end of COM5 for a test under Wine: a pseudo-terminal that pty-host (host/PtyHost.cpp) makes
// on the Linux side and plays the reader on, asked over a TCP connection.

#include <cstdint>
#include <string>
#include <vector>

class PtyLine {
public:
    // Connects to the pty-host that started this program; throws when there is none.
    PtyLine();
    ~PtyLine();
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    // A fresh pseudo-terminal behind COM5; the one before is hung up.
    void Open();
    // Bytes from the reader.
    void Send(const std::vector<std::uint8_t>& bytes);
    // Bytes from the reader that come just after the program next counts what is queued, before
    // the count returns; a wait begun after them is not told of them (see host/PtyLineStatus.cpp).
    void SendJustAfterNextCount(const std::vector<std::uint8_t>& bytes);
    // The line settings the device side has, as pty-host says them: "SPEED 2400 BITS 8 PARITY N ...".
    std::string Settings();
    // The reader's end goes away, as an adapter that is unplugged.
    void HangUp();

private:
    std::string Ask(const std::string& request);

    std::uintptr_t socket_;
};
