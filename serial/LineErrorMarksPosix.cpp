#include "serial/LineErrorMarksPosix.h"

namespace {

constexpr std::uint8_t Escape = 0xFF;

}  // namespace

LineErrorMarks::Unmarked LineErrorMarks::Unmark(std::span<std::uint8_t> bytes)
{
    std::size_t kept = 0;
    bool lineError = false;
    for (const std::uint8_t byte : bytes) {
        switch (pending_) {
        case Pending::None:
            if (byte == Escape)
                pending_ = Pending::Escape;
            else
                bytes[kept++] = byte;
            break;
        case Pending::Escape:
            if (byte == Escape) {
                bytes[kept++] = byte;
                pending_ = Pending::None;
            } else if (byte == 0x00) {
                pending_ = Pending::ErrorMark;
            } else {
                // No mark the driver writes: whatever it is, it is not data.
                lineError = true;
                pending_ = Pending::None;
            }
            break;
        case Pending::ErrorMark:
            // The byte that came with the error, or 0x00 for a break: not data either way.
            lineError = true;
            pending_ = Pending::None;
            break;
        }
    }
    return {kept, lineError};
}
