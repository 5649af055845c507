// The day files of reads (desk/ReadLog.h) on disk, through the system's own calls: the same cases on
// Linux and, under Wine, on Windows. What a line holds, read back from the file; the header once,
// also when two writers start the day's file at the same moment; a new day's file; which old days
// go; and a write that fails, said, and the next one that works.

#include "desk/ReadLog.h"
#include "desk/ReadLogFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#ifndef _WIN32
#include "support/OtherUser.h"

#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using Code = std::array<std::uint8_t, CardCodeLength>;

const std::string Header = "\xEF\xBB\xBF" "Godzina;Kod;Dziesiętnie;26 bitów\r\n";

FilePath Native(const fs::path& path) { return path.native(); }

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << file;
}

std::set<std::string> NamesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string Utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// An append in a test's check: EXPECT_TRUE(Appended(...)) says, when it fails, why.
::testing::AssertionResult Appended(const Result<void>& result)
{
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ErrorLine(result.Error());
}

std::string DayName(const LocalMoment& day)
{
    char name[32];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d.csv", day.year, day.month, day.day);
    return name;
}

LocalMoment At(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    return {.year = year, .month = month, .day = day, .hour = hour, .minute = minute, .second = second};
}

// Where two threads wait for each other. Not std::barrier: with MinGW's GCC 12 under Wine this test
// was seen to hang in it.
class TwoMeet {
public:
    void Wait()
    {
        std::unique_lock lock(mutex_);
        const int round = round_;
        if (++arrived_ == 2) {
            arrived_ = 0;
            ++round_;
            met_.notify_all();
        } else {
            met_.wait(lock, [&] { return round_ != round; });
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable met_;
    int arrived_ = 0, round_ = 0;
};

// A fresh folder for each test, named outside the ANSI code page so that on Windows every path
// must go through the wide calls; the log's folder "odczyty" in it is not made yet.
class ReadLogOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Straight in the temporary folder: a shared parent would be removed by one test's end as
        // another test, run beside it, makes its folder in it.
        base_ = fs::temp_directory_path() / fs::path(u8"read_log_test Zażółć ");
        base_ += std::string(test->name()) + "." + std::to_string(std::random_device{}());
        fs::create_directories(base_);
        folder_ = fs::path(ReadLogFolderBeside(Native(base_ / "vorlin-desktop.ini")));
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(base_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(base_, ignored);
    }

    fs::path base_;
    fs::path folder_;
    ReadLog Log() const { return ReadLog(Native(folder_)); }
};

TEST_F(ReadLogOnDisk, TheFolderIsBesideTheSettingsFile) { EXPECT_EQ(folder_, base_ / "odczyty"); }

struct LineCase {
    LocalMoment at;
    Code code;
    const char* line;
};

TEST_F(ReadLogOnDisk, EachCodeIsOneLineAfterOneHeader)
{
    // The code as the window shows it, which no spreadsheet takes for a number ("12 34 56 78 90",
    // "12 E4 56 78 90"), and the printed numbers as formulas that keep their leading zeros and comma.
    const LineCase cases[] = {
        {At(2026, 12, 18, 14, 3, 27), {0x04, 0xA1, 0x3C, 0x7F, 0x22},
         "14:03:27;04 A1 3C 7F 22;\"=\"\"2705096482\"\"\";\"=\"\"060,32546\"\"\"\r\n"},
        {At(2026, 12, 18, 0, 0, 0), {0x00, 0x00, 0x00, 0x00, 0x07},
         "00:00:00;00 00 00 00 07;\"=\"\"0000000007\"\"\";\"=\"\"000,00007\"\"\"\r\n"},
        {At(2026, 12, 18, 9, 5, 1), {0x12, 0x34, 0x56, 0x78, 0x90},
         "09:05:01;12 34 56 78 90;\"=\"\"0878082192\"\"\";\"=\"\"086,30864\"\"\"\r\n"},
        {At(2026, 12, 18, 23, 59, 59), {0x12, 0xE4, 0x56, 0x78, 0x90},
         "23:59:59;12 E4 56 78 90;\"=\"\"3830872208\"\"\";\"=\"\"086,30864\"\"\"\r\n"},
        {At(2026, 12, 18, 23, 59, 59), {0x12, 0xE4, 0x56, 0x78, 0x90},
         "23:59:59;12 E4 56 78 90;\"=\"\"3830872208\"\"\";\"=\"\"086,30864\"\"\"\r\n"},
    };
    ReadLog log = Log();
    std::string expected = Header;
    for (const LineCase& c : cases) {
        ASSERT_TRUE(Appended(log.Append(c.at, c.code))) << c.line;
        expected += c.line;
    }
    EXPECT_EQ(ReadBytes(folder_ / "2026-12-18.csv"), expected);
    EXPECT_EQ(NamesIn(folder_), std::set<std::string>{"2026-12-18.csv"});
}

TEST_F(ReadLogOnDisk, ANewDayHasAFileOfItsOwn)
{
    ReadLog log = Log();
    const Code code{0x04, 0xA1, 0x3C, 0x7F, 0x22};
    const std::string line = ";04 A1 3C 7F 22;\"=\"\"2705096482\"\"\";\"=\"\"060,32546\"\"\"\r\n";
    ASSERT_TRUE(Appended(log.Append(At(2026, 12, 31, 23, 59, 59), code)));
    ASSERT_TRUE(Appended(log.Append(At(2027, 1, 1, 0, 0, 0), code)));
    ASSERT_TRUE(Appended(log.Append(At(2027, 1, 1, 0, 0, 1), code)));
    EXPECT_EQ(ReadBytes(folder_ / "2026-12-31.csv"), Header + "23:59:59" + line);
    EXPECT_EQ(ReadBytes(folder_ / "2027-01-01.csv"), Header + "00:00:00" + line + "00:00:01" + line);
    EXPECT_EQ(NamesIn(folder_), (std::set<std::string>{"2026-12-31.csv", "2027-01-01.csv"}));
}

TEST_F(ReadLogOnDisk, TwoWritersStartingTheDayWriteOneHeaderAndWholeLines)
{
    // Two copies of the program, as far as the disk can tell: on each of many days both append
    // their own code at the same moment to the day's file, which neither has made yet; then more
    // lines each to the last day's file.
    constexpr int Days = 150, MoreLines = 100;
    const auto dayAt = [](int i) { return At(2026, 1 + i / 28, 1 + i % 28, 8); };
    TwoMeet bothReady;
    const auto write = [&](const Code& code) {
        ReadLog log = Log();
        for (int i = 0; i < Days; ++i) {
            bothReady.Wait();
            EXPECT_TRUE(Appended(log.Append(dayAt(i), code)));
        }
        for (int i = 0; i < MoreLines; ++i)
            EXPECT_TRUE(Appended(log.Append(dayAt(Days - 1), code)));
    };
    std::thread other(write, Code{0x22, 0x22, 0x22, 0x22, 0x22});
    write(Code{0x11, 0x11, 0x11, 0x11, 0x11});
    other.join();

    const std::string one = "08:00:00;11 11 11 11 11;\"=\"\"0286331153\"\"\";\"=\"\"017,04369\"\"\"";
    const std::string two = "08:00:00;22 22 22 22 22;\"=\"\"0572662306\"\"\";\"=\"\"034,08738\"\"\"";
    std::set<std::string> expectedNames;
    for (int i = 0; i < Days; ++i) {
        const std::string name = DayName(dayAt(i));
        expectedNames.insert(name);
        const std::string content = ReadBytes(folder_ / name);
        ASSERT_EQ(content.substr(0, Header.size()), Header) << name;
        int ones = 0, twos = 0;
        for (std::size_t at = Header.size(); at < content.size();) {
            const std::size_t end = content.find("\r\n", at);
            ASSERT_NE(end, std::string::npos) << name << ": a line cut short at " << at;
            const std::string line = content.substr(at, end - at);
            if (line == one)
                ++ones;
            else if (line == two)
                ++twos;
            else
                ADD_FAILURE() << name << ": a line mixed or a second header: " << line;
            at = end + 2;
        }
        const int each = i == Days - 1 ? 1 + MoreLines : 1;
        EXPECT_EQ(ones, each) << name;
        EXPECT_EQ(twos, each) << name;
    }
    EXPECT_EQ(NamesIn(folder_), expectedNames) << "a temporary file stayed";
}

// What keeps two writers from writing a header twice or losing a line, without waiting for them to
// meet: a new file never takes the place of one that is there, and an append never makes a file.
TEST_F(ReadLogOnDisk, ANewFileNeverReplacesOneThereAndAnAppendNeverMakesOne)
{
    fs::create_directories(folder_);
    const fs::path file = folder_ / "2026-12-18.csv";
    const Result<bool> appendedToNone = readlog::AppendToFile(Native(file), "line\r\n");
    ASSERT_TRUE(appendedToNone);
    EXPECT_FALSE(*appendedToNone);
    EXPECT_FALSE(fs::exists(file));

    const Result<bool> placed = readlog::PlaceNewFile(Native(file), "header\r\nfirst\r\n");
    ASSERT_TRUE(placed);
    EXPECT_TRUE(*placed);
    const Result<bool> placedAgain = readlog::PlaceNewFile(Native(file), "header\r\nsecond\r\n");
    ASSERT_TRUE(placedAgain);
    EXPECT_FALSE(*placedAgain);
    const Result<bool> appended = readlog::AppendToFile(Native(file), "second\r\n");
    ASSERT_TRUE(appended);
    EXPECT_TRUE(*appended);
    EXPECT_EQ(ReadBytes(file), "header\r\nfirst\r\nsecond\r\n");
    EXPECT_EQ(NamesIn(folder_), std::set<std::string>{"2026-12-18.csv"}) << "a temporary file stayed";
}

struct OldDaysCase {
    const char* name;
    LocalMoment today;
    const char* keptDay;     // KeptDays before today: the oldest day kept
    const char* removedDay;  // the day before it
};

void PrintTo(const OldDaysCase& c, std::ostream* out) { *out << c.name; }

class OldDays : public ReadLogOnDisk, public ::testing::WithParamInterface<OldDaysCase> {};

TEST_P(OldDays, OnlyDayFilesOlderThanKeptDaysGo)
{
    static_assert(ReadLog::KeptDays == 90, "the table's days are 90 and 91 days before today");
    const OldDaysCase& c = GetParam();
    fs::create_directories(folder_);
    const std::string removed = std::string(c.removedDay) + ".csv";
    // What the user keeps there, named like a day file or not, and a day long gone that is a folder.
    const std::set<std::string> others{
        std::string(c.keptDay) + ".csv", "2026-12-18.csv", "2099-01-01.csv",  // today's and the future's
        "notatki.txt", std::string(c.removedDay) + " kopia.csv", std::string(c.removedDay) + ".csv.bak",
        "x" + removed, "2001-02-30.csv", "2001-2-03.csv", "2001-02-03.txt", "20O1-02-03.csv",
    };
    for (const std::string& name : others)
        WriteBytes(folder_ / name, "kept");
    WriteBytes(folder_ / removed, "old");
    WriteBytes(folder_ / "2001-01-01.csv", "old");
    fs::create_directories(folder_ / "2001-01-02.csv");

    Log().RemoveOldDays(c.today);

    std::set<std::string> expected = others;
    expected.insert("2001-01-02.csv");
    EXPECT_EQ(NamesIn(folder_), expected);
}

INSTANTIATE_TEST_SUITE_P(
    ReadLog, OldDays,
    ::testing::Values(OldDaysCase{"AcrossTheYear", At(2027, 1, 15), "2026-10-17", "2026-10-16"},
                      OldDaysCase{"OnTheLastDayOfTheYear", At(2026, 12, 31, 23, 59, 59), "2026-10-02", "2026-10-01"},
                      OldDaysCase{"AcrossALeapFebruary", At(2024, 3, 1, 0, 0, 0), "2023-12-02", "2023-12-01"},
                      OldDaysCase{"AcrossAPlainFebruary", At(2025, 3, 1), "2024-12-01", "2024-11-30"},
                      OldDaysCase{"ToTheLeapDay", At(2024, 5, 30), "2024-03-01", "2024-02-29"},
                      OldDaysCase{"ToTheEndOfAPlainFebruary", At(2025, 5, 30), "2025-03-01", "2025-02-28"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    void (*block)(const fs::path& folder);    // puts something in the way
    void (*unblock)(const fs::path& folder);  // takes it away
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class FailedWrite : public ReadLogOnDisk, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedWrite, IsSaidAndTheNextWriteWorks)
{
    const FailureCase& c = GetParam();
    c.block(folder_);
    ReadLog log = Log();
    const Code code{0x04, 0xA1, 0x3C, 0x7F, 0x22};
    const Result<void> failed = log.Append(At(2026, 12, 18, 14, 3, 27), code);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.Error().text, "Unable to write to " + Utf8(folder_ / "2026-12-18.csv"));
    EXPECT_FALSE(failed.Error().detail.empty()) << "no reason given";
    EXPECT_NE(failed.Error().systemCode, 0);

    c.unblock(folder_);
    ASSERT_TRUE(Appended(log.Append(At(2026, 12, 18, 14, 3, 28), code)));
    EXPECT_EQ(ReadBytes(folder_ / "2026-12-18.csv"),
              Header + "14:03:28;04 A1 3C 7F 22;\"=\"\"2705096482\"\"\";\"=\"\"060,32546\"\"\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    ReadLog, FailedWrite,
    ::testing::Values(
        FailureCase{"AFileWhereTheFolderShouldBe", [](const fs::path& folder) { WriteBytes(folder, "not a folder"); },
                    [](const fs::path& folder) { fs::remove(folder); }},
        FailureCase{"AFolderWhereTheDayFileShouldBe",
                    [](const fs::path& folder) { fs::create_directories(folder / "2026-12-18.csv"); },
                    [](const fs::path& folder) { fs::remove(folder / "2026-12-18.csv"); }},
        FailureCase{"NoFolderToMakeItIn",
                    [](const fs::path& folder) { fs::remove_all(folder.parent_path()); },
                    [](const fs::path& folder) { fs::create_directories(folder.parent_path()); }}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// A folder the user may not write; root may write anywhere, so as root the write is tried as nobody.
TEST_F(ReadLogOnDisk, AFolderTheUserMayNotWriteIsSaid)
{
    fs::create_directories(folder_);
    const Code code{0x04, 0xA1, 0x3C, 0x7F, 0x22};
    const auto refused = [&] {
        const Result<void> failed = Log().Append(At(2026, 12, 18), code);
        return !failed && failed.Error().text == "Unable to write to " + Utf8(folder_ / "2026-12-18.csv")
                       && failed.Error().detail == "Permission denied" ? 0 : 1;
    };
    if (::geteuid() == 0) {
        EXPECT_EQ(RunAsUser(NobodyUid, NobodyGid, refused), 0);
    } else {
        fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_EQ(refused(), 0);
        fs::permissions(folder_, fs::perms::owner_write, fs::perm_options::add);
    }
    EXPECT_TRUE(NamesIn(folder_).empty());
    EXPECT_TRUE(Appended(Log().Append(At(2026, 12, 18), code)));
}
#endif

TEST(LocalMomentNow, IsTheSystemsLocalDateAndTime)
{
    const auto cLibraryNow = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
#ifdef _WIN32
        localtime_s(&local, &now);
#else
        localtime_r(&now, &local);
#endif
        return At(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    };
    const auto fields = [](const LocalMoment& m) {
        return std::tuple(m.year, m.month, m.day, m.hour, m.minute, m.second);
    };
    // The two clocks may turn to the next second a moment apart: the readings are taken again until
    // all three fall within one second.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const LocalMoment before = cLibraryNow();
        const LocalMoment now = LocalMomentNow();
        const LocalMoment after = cLibraryNow();
        if (fields(before) != fields(after))
            continue;
        EXPECT_EQ(fields(now), fields(before));
        return;
    }
    FAIL() << "the C library's clock never stayed within one second";
}

}  // namespace
