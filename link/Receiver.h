#pragma once

#include <chrono>
#include <optional>
#include <string>

struct PollResult {
    std::optional<std::string> cardCode;  // the text to show, when a code came in
    bool deviceGone = false;              // the open port's device has disappeared
    // Bytes are arriving: look once more after this long, to take a code close to its end or to
    // see the line gone quiet. Never asked for while the line is idle.
    std::optional<std::chrono::milliseconds> lookAgainIn;
};

// How long the line must rest before its next byte may begin a card code. Bytes closer together
// than this belong to one burst; a tick that takes a code drops the rest of its burst.
//
// A USB serial adapter hands received bytes over in packets, commonly every 16 ms (its latency
// timer), and a 16550 UART at its usual trigger of 8 bytes hands a steady 2400 bit/s stream over
// every 33 ms, after a pause only once 4 character times (17 ms) have passed. Pieces of one burst
// can therefore look 33 ms apart; at 40 ms they stay one burst, so a rest is never taken for the
// start of a code. Longer would only drop more codes that follow a shown one closely.
inline constexpr std::chrono::milliseconds QuietGap{40};

// One reception tick: when the open port holds at least a card code's worth of bytes that began
// after the line was quiet, takes every byte queued at that moment and returns the first ones as
// card-code text; the rest of a burst still arriving is dropped as it comes, until the line has
// been quiet for QuietGap. Never waits.
PollResult PollReceiver();

// The same tick, at a given moment on the steady clock.
PollResult PollReceiver(std::chrono::steady_clock::time_point now);

// Forgets what a previous connection left behind; called when a port opens.
void ResetReception();
