/*
 * Turns a read into a CSV line and a day into a file name, and such a name back into its day.
 * ReadLog::Append writes to the name that DayFileName gives, and RemoveOldDays removes only names
 * that DayOfFileName accepts, so the two must change together or old files would stay for good.
 */
#include "desk/ReadLogFormat.h"

#include "desk/ShownCode.h"
#include "link/PrintedCardNumber.h"

#include <cstdio>

namespace {

constexpr std::string_view LineEnd = "\r\n";

// A field that a spreadsheet shows as the text `text`, however it looks: a formula giving it.
std::string TextField(std::string_view text)
{
    // ="060,32546" holds quotes, so it is quoted and its quotes doubled: "=""060,32546""".
    return "\"=\"\"" + std::string(text) + "\"\"\"";
}

bool AreDigits(std::string_view text)
{
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return !text.empty();
}

// Takes digits only, which AreDigits checks first; the callers pass at most four, so the value
// cannot overflow. "2026" goes 2, 20, 202, 2026.
int Number(std::string_view digits)
{
    int value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

}  // namespace

std::string DayFileName(const LocalMoment& at)
{
    char name[32];
    // The zero padding gives a four-digit year's name the 14 characters that DayOfFileName asks
    // for.
    std::snprintf(name, sizeof name, "%04d-%02d-%02d.csv", at.year, at.month, at.day);
    return name;
}

std::optional<std::chrono::year_month_day> DayOfFileName(std::string_view name)
{
    // Exactly RRRR-MM-DD.csv: whatever else lies in the folder is the user's.
    if (name.size() != 14 || name[4] != '-' || name[7] != '-' || name.substr(10) != ".csv")
        return std::nullopt;
    const std::string_view year = name.substr(0, 4), month = name.substr(5, 2), day = name.substr(8, 2);
    if (!AreDigits(year) || !AreDigits(month) || !AreDigits(day))
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(Number(year)),
                                           std::chrono::month(static_cast<unsigned>(Number(month))),
                                           std::chrono::day(static_cast<unsigned>(Number(day)))};
    // Digits alone do not make a day: 2026-02-30.csv is refused here.
    if (!date.ok())
        return std::nullopt;
    return date;
}

std::chrono::year_month_day DayOf(const LocalMoment& at)
{
    return {std::chrono::year(at.year), std::chrono::month(static_cast<unsigned>(at.month)),
            std::chrono::day(static_cast<unsigned>(at.day))};
}

std::string ReadLogHeader()
{
    // The four names stand in the order of the fields in ReadLogLine.
    return "\xEF\xBB\xBF" "Godzina;Kod;Dziesiętnie;26 bitów" + std::string(LineEnd);
}

std::string ReadLogLine(const LocalMoment& at, std::span<const std::uint8_t, CardCodeLength> code)
{
    std::string shown = FormatCardCode(code);
    // Trimmed as in WholeCode, so that the log and a copied code agree.
    while (!shown.empty() && shown.back() == ' ')
        shown.pop_back();
    const PrintedCardNumber printed = PrintedNumberOf(code);
    // A whole line reads 14:03:27;04 A1 3C 7F 22;"=""2705096482""";"=""060,32546""".
    return TimeOfDayText(at) + ';' + shown + ';' + TextField(printed.decimal) + ';' + TextField(printed.facilityCard)
           + std::string(LineEnd);
}
