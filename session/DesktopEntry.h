#pragma once

// The desktop entry that starts this program with the session, and what the program reads back of
// one, by the rules desktops read them by: a value's escapes (\s \n \t \r \\), and in Exec one
// argument in double quotes, in which " ` $ \ are escaped with a backslash and "%" is doubled, as a
// lone "%" begins a field code. packaging/install-desktop-entry.sh writes Exec for the menu by the
// same rule (tests/system_start_test.cpp holds the two to it).

#include "platform/Result.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

// Whether `path` can be named in an entry: an entry is UTF-8 text, one line per key, so a path that
// is not UTF-8 or holds a control character cannot; the error says so.
Result<void> NameableInDesktopEntry(std::string_view path);

// The entry that starts `program`, with `icon` when there is one; both nameable.
std::string AutostartEntry(std::string_view program, std::optional<std::string_view> icon);

// The keys of the entry's [Desktop Entry] group and their values, escapes undone; the first of a
// key written twice.
std::map<std::string, std::string, std::less<>> DesktopEntryKeys(std::string_view text);

// The program that an Exec value (escapes undone) starts, when it starts it alone: no arguments, no
// field codes.
std::optional<std::string> ExecProgram(std::string_view exec);
