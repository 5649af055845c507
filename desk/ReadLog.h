#pragma once

// The reads of each day, one line for each code shown, in a CSV file of the day in a folder of
// their own ("odczyty" beside the settings file): odczyty/RRRR-MM-DD.csv. A file is written only
// when a code is shown, and the day's file is chosen then.

#include "link/CardCode.h"
#include "platform/FilePath.h"
#include "platform/Result.h"

#include <chrono>
#include <cstdint>
#include <span>

// A moment in the local time of the desk.
struct LocalMoment {
    int year = 0, month = 0, day = 0;       // 2026, 12, 18
    int hour = 0, minute = 0, second = 0;   // 14, 3, 27
};

// The system's local time now.
LocalMoment LocalMomentNow();

class ReadLog {
public:
    // How long a day's file is kept.
    static constexpr int KeptDays = 90;

    // The folder of the day files.
    explicit ReadLog(FilePath folder);

    // Appends the line of `code`, read at `at`, to that day's file: the file and its folder are made
    // when missing, and a new file starts with the header line. An error says why the line could not
    // be written ("Unable to write to <path>" and the reason); the file keeps the lines before it.
    Result<void> Append(const LocalMoment& at, std::span<const std::uint8_t, CardCodeLength> code);

    // Removes the day files of days more than KeptDays before `today`, and nothing else of the folder.
    void RemoveOldDays(const LocalMoment& today);

private:
    FilePath folder_;
};

// The folder of the day files, beside the settings file.
FilePath ReadLogFolderBeside(const FilePath& settingsFile);
