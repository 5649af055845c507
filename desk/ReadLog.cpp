#include "desk/ReadLog.h"

#include <utility>

LocalMoment LocalMomentNow() { return {}; }

ReadLog::ReadLog(FilePath folder) : folder_(std::move(folder)) {}

Result<void> ReadLog::Append(const LocalMoment&, std::span<const std::uint8_t, CardCodeLength>)
{
    return Failure(Error{.text = "Unable to write the reads", .detail = "Not built yet.", .systemCode = 0});
}

void ReadLog::RemoveOldDays(const LocalMoment&) {}

FilePath ReadLogFolderBeside(const FilePath& settingsFile) { return settingsFile; }
