#pragma once

// The terminal driver can mark what came with a line error in the received bytes themselves
// (termios PARMRK with INPCK): a byte with a framing or parity error X arrives as 0xFF 0x00 X, a
// break as 0xFF 0x00 0x00, and a true 0xFF byte as 0xFF 0xFF. This takes the marks out again.

#include <cstddef>
#include <cstdint>
#include <span>

class LineErrorMarks {
public:
    struct Unmarked {
        std::size_t size;  // the bytes that remain at the front of the buffer
        bool lineError;    // a break or a byte with an error was among them; such bytes are left out
    };

    // Removes the marks from `bytes` in place. A mark cut off at the end of one read is finished
    // by the next; what it marks counts towards that read.
    Unmarked Unmark(std::span<std::uint8_t> bytes);

private:
    // How much of a mark the last read ended in: nothing, 0xFF, or 0xFF 0x00.
    enum class Pending { None, Escape, ErrorMark };
    Pending pending_ = Pending::None;
};
