#pragma once

// What a day file of reads holds, the same on every system. The file is for a person at the desk,
// who opens it in a spreadsheet by a double-click, most often Excel set up for Poland:
// - fields are separated by ";", the list separator of a Polish system, where a "," is the decimal
//   comma: a file separated by commas would open as one column;
// - the file starts with a UTF-8 byte order mark, without which Excel reads the header's Polish
//   letters in the ANSI code page;
// - lines end in CR LF, as every CSV reader takes them;
// - no field may turn into a number: the code is written as the window shows it ("04 A1 3C 7F 22",
//   which no spreadsheet reads as a number, unlike "1234567890" or "12E4567890"), and the two printed
//   numbers as a formula that gives their text (="0012345678", ="060,32546"), since a spreadsheet
//   drops a decimal's leading zeros and reads "060,32546" as the number 60.32546 where "," is the
//   decimal comma. A field holding a quote is quoted, its quotes doubled, as any CSV reader expects.
// The time is the time of day: the file is the day.

#include "desk/ReadLog.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// "2026-12-18.csv".
std::string DayFileName(const LocalMoment& at);

// The day that `name` is the file of, when it is exactly such a name (DayFileName) of a real day.
std::optional<std::chrono::year_month_day> DayOfFileName(std::string_view name);

// The day of `at`.
std::chrono::year_month_day DayOf(const LocalMoment& at);

// The byte order mark and the line of column names, that a new file starts with.
std::string ReadLogHeader();

// The line of `code` read at `at`: time of day, code, decimal, 26-bit.
std::string ReadLogLine(const LocalMoment& at, std::span<const std::uint8_t, CardCodeLength> code);
