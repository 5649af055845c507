#pragma once

// Why a port would not open, as one sentence in the interface's language that names the device and
// says what is in the way, e.g. "Brak uprawnień do /dev/ttyUSB0: użytkownik nie należy do grupy
// dialout".

#include "serial/PortOpenFailure.h"

#include <string>

std::string DescribePortFailure(const PortOpenFailure& failure);
