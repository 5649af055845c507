#pragma once

#include <chrono>
#include <optional>
#include <string>

// How long the line must rest before its next byte may begin a card code. Bytes closer together
// than this belong to one burst, and a tick that takes a code drops the rest of its burst.
//
// A USB serial adapter hands received bytes over in packets, commonly every 16 ms (its latency
// timer), and a 16550 UART at its usual trigger of 8 bytes hands a steady 2400 bit/s stream over
// every 33 ms, after a pause only once 4 character times (17 ms) have passed. Pieces of one burst
// can therefore reach us 33 ms apart; at 40 ms they stay one burst, so a pause inside a burst is
// never taken for the start of a code. Longer would only drop more codes that closely follow a
// shown one.
inline constexpr std::chrono::milliseconds QuietGap{40};

// What a look at the open port found.
enum class Arrival {
    Nothing,     // no bytes waiting (or no port open)
    Bytes,       // bytes came and were taken in
    DeviceGone,  // the port's device has disappeared
};

struct PollResult {
    std::optional<std::string> cardCode;  // the text to show, when a code came in
    bool deviceGone = false;              // the open port's device has disappeared
};
