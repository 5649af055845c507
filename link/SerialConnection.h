#pragma once

// Opens the port named by PortName with the card reader's fixed line settings, and closes it.

// True when the port was opened and configured; otherwise nothing changes.
bool OpenPort();

void ClosePort();
