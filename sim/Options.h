#pragma once

#include "platform/Result.h"

#include <cstdint>
#include <optional>
#include <vector>

enum class CodeSource { Input, Random, Counting };

struct Options {
    CodeSource source = CodeSource::Input;
    int everyMs = 0;        // the gap between generated codes
    int holdMs = 0;         // how long each card lies on the reader; 0: each code is sent once
    int repeatMs = 30;      // while a card lies there, its code is sent again this often
    std::vector<std::uint8_t> suffix;  // bytes the reader sends after each code, e.g. CR LF
    int noiseBytes = 0;     // stray bytes sent a while before each card; 0: a clean line
    // The silence between the stray bytes and each card, a random length in this range; a
    // negative minimum: about a second from the first stray byte to the card instead.
    int noiseGapMinMs = -1;
    int noiseGapMaxMs = -1;
    int floodMs = 0;        // no cards: random bytes back to back this long, every everyMs
    std::optional<std::uint8_t> floodByte;  // the flood's one value, a line stuck on it; or random
    std::optional<std::uint8_t> lastByte;   // every generated code ends in it; or it is as generated
    int packetMs = 0;       // bytes reach the port in packets this often; 0: each byte as it ends
    bool logSent = false;   // print each code with the CLOCK_MONOTONIC time of its last byte
    // Send while no program holds the port exclusively too: under Wine a COM port's hold is not.
    bool sharedPort = false;
    bool help = false;
};

// The options, or the mistake in them.
Result<Options> ParseOptions(int argc, char** argv);

extern const char* const Usage;
