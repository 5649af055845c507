#pragma once

// Opens the port named by PortName with the card reader's fixed line settings, and closes it.

#include "platform/PortOpenFailure.h"

// True when the port was opened and configured; otherwise nothing changes and `failure`, when
// given, says why.
bool OpenPort(PortOpenFailure* failure = nullptr);

void ClosePort();

// True when PortName names something that exists at this moment; a cheap look that opens nothing.
bool PortPresent();
