#pragma once

#include <optional>
#include <string>

struct PollResult {
    std::optional<std::string> cardCode;  // the text to show, when a code came in
    bool deviceGone = false;              // the open port's device has disappeared
};

// One reception tick: when the open port holds at least a card code's worth of bytes, takes every
// byte queued at that moment and returns the first ones as card-code text. Never waits.
PollResult PollReceiver();
