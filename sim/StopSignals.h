#pragma once

#include "platform/UniqueFd.h"

// Turns Ctrl-C, kill and a closed terminal (SIGINT, SIGTERM, SIGHUP) into a descriptor that
// becomes readable, so that the main loop can wait for input, a timer and a stop at once and
// always leave through its normal path, closing the pseudo-terminal.
class StopSignals {
public:
    StopSignals();
    int Descriptor() const { return fd_.Get(); }

private:
    UniqueFd fd_;
};
