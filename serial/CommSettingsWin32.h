#pragma once

// What the serial port asks of Windows' communications functions, decided apart from the calls so
// that it can be read and checked: the line (the DCB handed to SetCommState), and which of the
// errors ClearCommError reports make received bytes noise.

#include "platform/Result.h"
#include "serial/SerialPort.h"

#include <windows.h>

// The DCB for `settings`, made from the one the driver reported (`reported`, from GetCommState):
// a binary line with the asked bit rate, data bits, parity and stop bits, the flow control asked
// for and no other, the modem lines left where SetModemLines puts them, every byte kept (0x00
// too), and reception going on after an error. What the settings do not speak of stays as the
// driver reported it. Fails for data bits other than 5 to 8.
Result<DCB> LineControlBlock(const DCB& reported, const LineSettings& settings);

// Whether ClearCommError's `errors` say that bytes came with a line error: a framing or parity
// error, a break, or bytes lost to an overrun of the UART or of the driver's queue.
bool IsLineError(DWORD errors);
