#pragma once

// The program's text is UTF-8; Win32's is UTF-16 (wchar_t). Every call to the system converts at
// the call, so that no text ever passes through the ANSI code page, which cannot hold "Połącz" or a
// folder named "Zażółć" on most machines.

#include <cstdint>
#include <string>
#include <string_view>

// UTF-16 for UTF-8 text; a byte that is not UTF-8 becomes U+FFFD.
std::wstring Widen(std::string_view text);

// UTF-8 for UTF-16 text; a lone surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view text);

// The system's own words for a Win32 error code (GetLastError), as one line of UTF-8 without the
// line break that FormatMessageW ends it with; the number when the system has no words for it.
std::string SystemErrorText(std::uint32_t error);
