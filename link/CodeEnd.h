#pragma once

#include <optional>
#include <string_view>

// How a reader ends each code it sends: with nothing (exactly five bytes), or with a terminator.
// It is a property of the reader, not of one burst: a stray byte before a card whose code ends in
// 0D looks the same as five bytes and a CR.
enum class CodeEnd {
    Unknown,  // not known yet: five bytes, or five and CR LF
    None,     // exactly five bytes
    CR,
    LF,
    CRLF,
};

// The settings file's name of each (the key TERMINATOR): NONE, CR, LF, CRLF; case is ignored, and
// blanks and an empty value mean Unknown. Nothing for a name that is none of these.
std::optional<CodeEnd> CodeEndNamed(std::string_view name);
