#include "desk/ReadLog.h"

#include "desk/ReadLogFiles.h"
#include "desk/ReadLogFormat.h"
#include "platform/PathText.h"

#include <utility>

ReadLog::ReadLog(FilePath folder) : folder_(std::move(folder)) {}

Result<void> ReadLog::Append(const LocalMoment& at, std::span<const std::uint8_t, CardCodeLength> code)
{
    const FilePath file = readlog::InFolder(folder_, DayFileName(at));
    const auto refusal = [&file](const Error& why) {
        return Failure(Error{"Unable to write to " + PathText(file), why.text, why.systemCode});
    };
    const std::string line = ReadLogLine(at, code);

    // The day's file is there but for the first read of each day.
    const Result<bool> appended = readlog::AppendToFile(file, line);
    if (!appended)
        return refusal(appended.Error());
    if (*appended)
        return {};

    if (const Result<void> made = readlog::MakeFolder(folder_); !made)
        return refusal(made.Error());
    // The header comes with the first line, in one new file, so that another copy of the program
    // that starts the same file at the same moment can neither write a second header nor put its
    // line before ours.
    const Result<bool> placed = readlog::PlaceNewFile(file, ReadLogHeader() + line);
    if (!placed)
        return refusal(placed.Error());
    if (*placed)
        return {};
    const Result<bool> appendedAfterOther = readlog::AppendToFile(file, line);
    if (!appendedAfterOther)
        return refusal(appendedAfterOther.Error());
    if (!*appendedAfterOther)
        return refusal(Error{.text = "The file was removed as it was written."});
    return {};
}

void ReadLog::RemoveOldDays(const LocalMoment& today)
{
    const std::chrono::sys_days now{DayOf(today)};
    for (const std::string& name : readlog::FileNames(folder_)) {
        const std::optional<std::chrono::year_month_day> day = DayOfFileName(name);
        if (day && now - std::chrono::sys_days{*day} > std::chrono::days{KeptDays})
            readlog::RemoveFile(readlog::InFolder(folder_, name));
    }
}
