#pragma once

// Why a port would not open, as one sentence in the interface's language that names the device and
// says what is in the way, e.g. "Brak uprawnień do /dev/ttyUSB0: użytkownik nie należy do grupy
// dialout".

#include "serial/PortOpenFailure.h"

#include <string>
#include <string_view>

std::string DescribePortFailure(const PortOpenFailure& failure);

// A port name as a sentence shows it: a character that cannot be seen (a zero-width space, a
// direction mark, a control, a space other than the ordinary one), or that looks like a Latin
// letter or digit but is none (Cyrillic С, fullwidth Ｃ), is written as its code, "<U+200B>", so
// that a name that cannot work never reads as one that should. Everything else, bytes that are not
// UTF-8 among it, is kept as it is.
std::string ShownPortName(std::string_view name);
