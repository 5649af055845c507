#pragma once

// The state of the card reader's port, shared by both windows and the reception tick.

#include "platform/SerialPort.h"

#include <string>

// The name of the serial port to open; the built-in choice until the settings say otherwise.
extern std::string PortName;

// True exactly while a connection is open; PortHandle is valid only then.
extern bool PortOpen;
extern SerialPort PortHandle;
