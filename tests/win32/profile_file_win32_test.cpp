// The settings file through Win32, under Wine: our reads compared with Windows' own profile
// functions file by file, and the rules of a save (ProfileFile.h) with wide paths.

#include "platform/ExecutablePath.h"
#include "platform/UniqueHandle.h"
#include "platform/Win32Text.h"
#include "profile/ProfileFile.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Utf16(const std::wstring& text)
{
    std::string bytes("\xFF\xFE", 2);
    for (const wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

void WriteBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good());
}

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A save in a test's check: EXPECT_TRUE(Saved(...)) says, when it fails, why.
::testing::AssertionResult Saved(const Result<void>& result)
{
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.Error().text << ": " << result.Error().detail;
}

// Why a save was refused, or "saved".
std::string Refusal(const Result<void>& result) { return result ? "saved" : result.Error().detail; }

// A fresh folder for one test, named outside the ANSI code page so that every path must go through
// the wide calls.
class ProfileWin32 : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() / L"vorlin Zażółć" / Widen(test->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = folder / L"vorlin-desktop.ini";
    }
    void TearDown() override { fs::remove_all(folder); }

    // What Windows' own profile function reads, in UTF-8.
    std::string WindowsReads(const std::string& section, const std::string& key)
    {
        std::wstring value(2048, L'\0');
        const DWORD length =
            ::GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), L"<default>", value.data(),
                                       static_cast<DWORD>(value.size()), file.c_str());
        value.resize(length);
        return Narrow(value);
    }

    fs::path folder;
    fs::path file;
};

// A file, what we read from it, and what Windows reads when that differs, with the reason.
struct DifferentialCase {
    const char* name;
    std::string bytes;
    std::string section;
    std::string key;
    std::string ours;
    const char* windows = nullptr;  // nullptr: Windows reads what we read
    const char* why = "";
};

std::ostream& operator<<(std::ostream& out, const DifferentialCase& c) { return out << c.name; }

const std::string LongValue(3000, 'x');

const DifferentialCase DifferentialCases[] = {
    {"AsciiCrlf", "[CONFIG]\r\nCOMPORT=COM3\r\n", "CONFIG", "COMPORT", "COM3"},
    {"LfOnly", "[CONFIG]\nCOMPORT=COM3\n", "CONFIG", "COMPORT", "COM3"},
    {"NoFinalLineEnd", "[CONFIG]\r\nCOMPORT=COM3", "CONFIG", "COMPORT", "COM3"},
    {"OtherCase", "[config]\r\ncomport=COM3\r\n", "CONFIG", "COMPORT", "COM3"},
    {"SpacesAroundEquals", "[CONFIG]\r\n  COMPORT   =   COM3   \r\n", "CONFIG", "COMPORT", "COM3"},
    {"SpacesInHeader", "[ CONFIG ]\r\nCOMPORT=COM3\r\n", "CONFIG", "COMPORT", "COM3"},
    {"Tabs", "[CONFIG]\r\n\tCOMPORT\t=\tCOM3\t\r\n", "CONFIG", "COMPORT", "COM3"},
    {"DoubleQuoted", "[CONFIG]\r\nCOMPORT=\"COM 3\"\r\n", "CONFIG", "COMPORT", "COM 3"},
    {"SingleQuoted", "[CONFIG]\r\nCOMPORT='COM 3'\r\n", "CONFIG", "COMPORT", "COM 3"},
    {"EmptyValue", "[CONFIG]\r\nCOMPORT=\r\n", "CONFIG", "COMPORT", ""},
    {"MissingKey", "[CONFIG]\r\nOTHER=COM3\r\n", "CONFIG", "COMPORT", "<default>"},
    {"MissingSection", "[OTHER]\r\nCOMPORT=COM3\r\n", "CONFIG", "COMPORT", "<default>"},
    {"KeyBeforeAnySection", "COMPORT=COM3\r\n[CONFIG]\r\n", "CONFIG", "COMPORT", "<default>"},
    {"CommentedKey", "[CONFIG]\r\n;COMPORT=COM3\r\n", "CONFIG", "COMPORT", "<default>"},
    {"FirstOfTwoKeys", "[CONFIG]\r\nCOMPORT=COM3\r\nCOMPORT=COM4\r\n", "CONFIG", "COMPORT", "COM3"},
    {"EqualsInValue", "[CONFIG]\r\nCOMPORT=a=b\r\n", "CONFIG", "COMPORT", "a=b"},
    {"DuplicateSectionFirstHasIt", "[CONFIG]\r\nCOMPORT=COM3\r\n[CONFIG]\r\nCOMPORT=COM4\r\n", "CONFIG",
     "COMPORT", "COM3"},
    {"DuplicateSectionOnlySecondHasIt", "[CONFIG]\r\nX=1\r\n[CONFIG]\r\nCOMPORT=COM4\r\n", "CONFIG",
     "COMPORT", "<default>"},
    {"Utf8WithBom", "\xEF\xBB\xBF[CONFIG]\r\nCOMPORT=Połącz\r\n", "CONFIG", "COMPORT", "Połącz"},
    {"Utf8WithoutBom", "[CONFIG]\r\nCOMPORT=Połącz\r\n", "CONFIG", "COMPORT", "Połącz", "PoÅ‚Ä…cz",
     "Windows reads 8-bit text in the ANSI code page; we read it as UTF-8, the text we save"},
    {"Utf16WithBom", Utf16(L"[CONFIG]\r\nCOMPORT=Połącz\r\n"), "CONFIG", "COMPORT", "Połącz"},
    {"Utf16LfOnly", Utf16(L"[CONFIG]\nCOMPORT=COM3\n"), "CONFIG", "COMPORT", "COM3"},
    // "é" is 0xE9 in the code pages of Western Europe (1252) and Poland (1250) alike.
    {"AnsiLetters", "[CONFIG]\r\nCOMPORT=Caf\xE9\r\n", "CONFIG", "COMPORT", "Café"},
    {"DosCtrlZ", "[CONFIG]\r\nCOMPORT=COM3\r\n\x1A", "CONFIG", "COMPORT", "COM3"},
    {"LongValue", "[CONFIG]\r\nCOMPORT=" + LongValue + "\r\n", "CONFIG", "COMPORT",
     LongValue.substr(0, 2047)},
    {"LoneCr", "[CONFIG]\rCOMPORT=COM3\r", "CONFIG", "COMPORT", "COM3"},
    {"KeyWithoutEquals", "[CONFIG]\r\nCOMPORT\r\n", "CONFIG", "COMPORT", "<default>"},
    {"TrailingComment", "[CONFIG]\r\nCOMPORT=COM3 ; the reader\r\n", "CONFIG", "COMPORT",
     "COM3 ; the reader"},
    {"HeaderWithoutBracket", "[CONFIG\r\nCOMPORT=COM3\r\n", "CONFIG", "COMPORT", "COM3", "<default>",
     "a header whose ']' a hand edit lost still opens its section for us; Wine skips the line"},
    {"TextAfterBracket", "[CONFIG] ; note\r\nCOMPORT=COM3\r\n", "CONFIG", "COMPORT", "COM3"},
    {"NameEndsAtFirstBracket", "[CON]FIG]\r\nCOMPORT=COM3\r\n", "CON", "COMPORT", "COM3", "<default>",
     "our section name ends at the first ']', Wine's at the last"},
    {"SpaceInsideKey", "[CONFIG]\r\nCOM PORT=COM3\r\n", "CONFIG", "COM PORT", "COM3"},
    {"Utf16BigEndian", "\xFE\xFF" + std::string("\0[\0C\0]\0\r\0\n\0K\0=\0V", 16), "C", "K", "<default>", "V",
     "big-endian UTF-16 is not read by our layer: it reads as NUL bytes, unreadable, and a save refuses it "
     "rather than spoil it"},
};

class ProfileDifferential : public ProfileWin32, public ::testing::WithParamInterface<DifferentialCase> { };

TEST_P(ProfileDifferential, ReadsWhatWindowsReadsOrNamesTheDifference)
{
    const DifferentialCase& c = GetParam();
    WriteBytes(file, c.bytes);
    const std::string ours = profile::ReadString(file, c.section, c.key, "<default>");
    EXPECT_EQ(ours, c.ours);
    if (c.windows == nullptr)
        EXPECT_EQ(WindowsReads(c.section, c.key), ours);
    else
        EXPECT_EQ(WindowsReads(c.section, c.key), c.windows) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Files, ProfileDifferential, ::testing::ValuesIn(DifferentialCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileWin32, ASaveIsWhatWindowsReadsBack)
{
    EXPECT_EQ(profile::ReadString(file, "CONFIG", "COMPORT", "COM4"), "COM4");  // missing file
    ASSERT_TRUE(Saved(profile::WriteString(file, "CONFIG", "COMPORT", "COM10")));
    EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCOMPORT=COM10\r\n");
    EXPECT_EQ(WindowsReads("CONFIG", "COMPORT"), "COM10");

    WriteBytes(file, "; kept\r\n[CONFIG]\r\nCOMPORT=COM3\r\nOTHER=1\r\n");
    ASSERT_TRUE(Saved(profile::WriteString(file, "CONFIG", "COMPORT", "COM12")));
    EXPECT_EQ(ReadBytes(file), "; kept\r\n[CONFIG]\r\nCOMPORT=COM12\r\nOTHER=1\r\n");
    EXPECT_EQ(WindowsReads("CONFIG", "COMPORT"), "COM12");
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(ProfileWin32, AUtf16FileStaysUtf16)
{
    WriteBytes(file, Utf16(L"[CONFIG]\r\nCOMPORT=COM3\r\n"));
    ASSERT_TRUE(Saved(profile::WriteString(file, "CONFIG", "COMPORT", "Połącz")));
    EXPECT_EQ(ReadBytes(file), Utf16(L"[CONFIG]\r\nCOMPORT=Połącz\r\n"));
    EXPECT_EQ(WindowsReads("CONFIG", "COMPORT"), "Połącz");
    EXPECT_EQ(profile::ReadString(file, "CONFIG", "COMPORT", ""), "Połącz");
}

// 8-bit text that is not UTF-8 is in the ANSI code page, as Windows reads it; a save writes it back
// in that code page, so that a name saved unchanged keeps its bytes.
TEST_F(ProfileWin32, AFileInTheAnsiCodePageIsReadAsWindowsReadsItAndSavedBackInIt)
{
    // 0xB3 is "ł" in Poland's code page and "³" in Western Europe's; not UTF-8 in either.
    const std::string bytes = "; Caf\xE9\r\n[CONFIG]\r\nCOMPORT=COM\xB3"
                              "5\r\n";
    WriteBytes(file, bytes);
    const std::string name = profile::ReadString(file, "CONFIG", "COMPORT", "<default>");
    EXPECT_EQ(name, WindowsReads("CONFIG", "COMPORT"));
    EXPECT_EQ(name.find("\xEF\xBF\xBD"), std::string::npos) << "read with a replacement character";

    ASSERT_TRUE(Saved(profile::WriteString(file, "CONFIG", "COMPORT", name)));
    EXPECT_EQ(ReadBytes(file), bytes);

    ASSERT_TRUE(Saved(profile::WriteString(file, "CONFIG", "COMPORT", "Café")));
    EXPECT_EQ(ReadBytes(file), "; Caf\xE9\r\n[CONFIG]\r\nCOMPORT=Caf\xE9\r\n");
    EXPECT_EQ(WindowsReads("CONFIG", "COMPORT"), "Café");
    EXPECT_EQ(profile::ReadString(file, "CONFIG", "COMPORT", "<default>"), "Café");
}

TEST_F(ProfileWin32, ANameTheAnsiCodePageCannotHoldIsRefusedRatherThanMixedIn)
{
    // Cyrillic is in neither the Western European nor the Polish code page. Windows' own functions
    // would save a look-alike or "?"; UTF-8 bytes amid the code page's would read as other letters.
    const std::string bytes = "; Caf\xE9\r\n[CONFIG]\r\nCOMPORT=COM3\r\n";
    WriteBytes(file, bytes);
    EXPECT_EQ(Refusal(profile::WriteString(file, "CONFIG", "COMPORT", "Порт")),
              "The text to save has a character that the file's code page cannot hold.");
    EXPECT_EQ(ReadBytes(file), bytes);
    // A file of UTF-8 or ASCII takes it as UTF-8, as before.
    WriteBytes(file, "[CONFIG]\r\nCOMPORT=COM3\r\n");
    ASSERT_TRUE(Saved(profile::WriteString(file, "CONFIG", "COMPORT", "Порт")));
    EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCOMPORT=Порт\r\n");
}

// A save that cannot be done says why, names the file in UTF-8, and leaves what was there.
TEST_F(ProfileWin32, RefusedSavesSayWhyAndLeaveTheFile)
{
    const std::string expectedMessage = "Unable to write to " + Narrow(file.wstring());
    const auto refusal = [&](const char* value) -> std::string {
        const Result<void> saved = profile::WriteString(file, "CONFIG", "COMPORT", value);
        if (!saved) {
            EXPECT_EQ(saved.Error().text, expectedMessage);
        }
        return Refusal(saved);
    };

    WriteBytes(file, "[CONFIG]\r\nCOMPORT=COM3\r\n");
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(refusal("COM4"), "The file is read-only.");
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(refusal("COM4\r\nX=1"), "The text to save contains a line break or a NUL byte.");
    EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCOMPORT=COM3\r\n");

    WriteBytes(file, std::string(profile::MaxFileSize + 1, ';'));
    EXPECT_EQ(refusal("COM4"), "The file is larger than 1 MiB, the most a settings file may hold.");
    EXPECT_EQ(profile::ReadString(file, "CONFIG", "COMPORT", "COM1"), "COM1");
    WriteBytes(file, std::string(profile::MaxFileSize - 10, ';'));
    EXPECT_EQ(refusal("COM4"), "The file would grow larger than 1 MiB, the most a settings file may hold.");

    fs::remove(file);
    fs::create_directory(file);
    EXPECT_EQ(refusal("COM4"), "It is a folder, not a file.");
    const Result<std::string> read = profile::ReadValue(file, "CONFIG", "COMPORT", "COM1");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.Error().text, "Unable to read " + Narrow(file.wstring()));
    EXPECT_EQ(read.Error().detail, "It is a folder, not a file.");
}

// Which file a name leads to now: a replace puts another file there, a write in place does not.
std::uint64_t FileIndex(const fs::path& file)
{
    const UniqueHandle handle(::CreateFileW(file.c_str(), 0,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    EXPECT_TRUE(::GetFileInformationByHandle(handle.Get(), &information));
    return (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
}

TEST_F(ProfileWin32, AnOrdinarySaveReplacesTheFileWhole)
{
    WriteBytes(file, "[CONFIG]\r\nCOMPORT=COM3\r\n");
    const std::uint64_t before = FileIndex(file);
    ASSERT_TRUE(Saved(profile::WriteString(file, "CONFIG", "COMPORT", "COM4")));
    EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCOMPORT=COM4\r\n");
    EXPECT_NE(FileIndex(file), before) << "written in place while nobody had it open";
}

// The new file looks like the old one: a hidden settings file stays hidden after a save.
TEST_F(ProfileWin32, AHiddenFileStaysHidden)
{
    WriteBytes(file, "[CONFIG]\r\nCOMPORT=COM3\r\n");
    if (!::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN))
        GTEST_SKIP() << "the file cannot be hidden here: " << SystemErrorText(::GetLastError());
    const std::uint64_t before = FileIndex(file);
    ASSERT_TRUE(Saved(profile::WriteString(file, "CONFIG", "COMPORT", "COM4")));
    EXPECT_NE(FileIndex(file), before) << "written in place: this says nothing of the new file";
    EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCOMPORT=COM4\r\n");
    EXPECT_EQ(::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
}

// Another program holds the settings file open to read it, or to read and write it, sharing what
// it shares.
enum class HeldOutcome {
    Saved,
    RefusedAsHeld,  // the file was read, but may not be written
    RefusedUnread,  // not even reading is shared: the save cannot read what it would change
};

struct HeldCase {
    const char* name;
    DWORD access;
    DWORD share;
    HeldOutcome outcome;
};

std::ostream& operator<<(std::ostream& out, const HeldCase& c) { return out << c.name; }

constexpr DWORD Reading = GENERIC_READ;
constexpr DWORD ReadingAndWriting = GENERIC_READ | GENERIC_WRITE;

// A file open for reading that shares deletion as well may be replaced on Windows; Wine replaces
// no file that is open. Where the replace is refused, a holder that shares writing lets the save
// write the file in place, as Windows' own profile functions do, whether or not it writes the file
// itself; one that does not share writing keeps the file as it was.
const HeldCase HeldCases[] = {
    {"SharingEverything", Reading, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, HeldOutcome::Saved},
    {"SharingReadingAndWritingAsEditorsDo", Reading, FILE_SHARE_READ | FILE_SHARE_WRITE, HeldOutcome::Saved},
    {"SharingOnlyReading", Reading, FILE_SHARE_READ, HeldOutcome::RefusedAsHeld},
    {"SharingNothing", Reading, 0, HeldOutcome::RefusedUnread},
    {"WritingItSharingEverything", ReadingAndWriting, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
     HeldOutcome::Saved},
    {"WritingItSharingReadingAndWriting", ReadingAndWriting, FILE_SHARE_READ | FILE_SHARE_WRITE, HeldOutcome::Saved},
    {"WritingItSharingOnlyReading", ReadingAndWriting, FILE_SHARE_READ, HeldOutcome::RefusedAsHeld},
    {"WritingItSharingNothing", ReadingAndWriting, 0, HeldOutcome::RefusedUnread},
};

class ProfileHeldElsewhere : public ProfileWin32, public ::testing::WithParamInterface<HeldCase> { };

TEST_P(ProfileHeldElsewhere, SavesOrSaysWhyAndLeavesTheFileWhole)
{
    const HeldCase& c = GetParam();
    const std::string old = "; kept\r\n[CONFIG]\r\nCOMPORT=COM3 with a long name\r\nOTHER=1\r\n";
    WriteBytes(file, old);
    UniqueHandle holder(::CreateFileW(file.c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.Valid());

    const Result<void> saved = profile::WriteString(file, "CONFIG", "COMPORT", "COM4");
    const std::string refusal = saved ? "" : saved.Error().detail;
    holder.Reset();

    switch (c.outcome) {
    case HeldOutcome::Saved:
        EXPECT_EQ(refusal, "");
        // Shorter than before: nothing of the old text is left at its end.
        EXPECT_EQ(ReadBytes(file), "; kept\r\n[CONFIG]\r\nCOMPORT=COM4\r\nOTHER=1\r\n");
        EXPECT_EQ(WindowsReads("CONFIG", "COMPORT"), "COM4");
        break;
    case HeldOutcome::RefusedAsHeld:
        EXPECT_EQ(refusal, "Another program has the file open and lets no one else write to it.");
        EXPECT_EQ(ReadBytes(file), old);
        break;
    case HeldOutcome::RefusedUnread:
        EXPECT_EQ(refusal, SystemErrorText(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(refusal.empty());
        EXPECT_EQ(ReadBytes(file), old);
        break;
    }
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Holders, ProfileHeldElsewhere, ::testing::ValuesIn(HeldCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileWin32, AFileHeldOpenGrowsWhole)
{
    // Written in place, a longer text takes the file's new size whole.
    WriteBytes(file, "[CONFIG]\r\nCOMPORT=COM3\r\n");
    const UniqueHandle holder(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(holder.Valid());
    ASSERT_TRUE(Saved(profile::WriteString(file, "CONFIG", "COMPORT", "\\\\.\\CNCA0 and more")));
    EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCOMPORT=\\\\.\\CNCA0 and more\r\n");
    ASSERT_TRUE(Saved(profile::WriteString(file, "OTHER", "KEY", "1")));
    EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCOMPORT=\\\\.\\CNCA0 and more\r\n[OTHER]\r\nKEY=1\r\n");
}

TEST_F(ProfileWin32, AMissingFolderFailsWithTheSystemsWords)
{
    file = folder / L"missing" / L"vorlin-desktop.ini";
    const Result<void> saved = profile::WriteString(file, "CONFIG", "COMPORT", "COM4");
    ASSERT_FALSE(saved) << "saved into a missing folder";
    EXPECT_EQ(saved.Error().detail, SystemErrorText(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(saved.Error().detail.empty());
    EXPECT_FALSE(fs::exists(folder / L"missing"));
}

TEST_F(ProfileWin32, ASaveRemovesItsOwnStaleTemporaryFiles)
{
    const auto makeTemp = [&](const std::wstring& name, bool stale) {
        const fs::path path = folder / name;
        WriteBytes(path, "x");
        if (stale) {
            UniqueHandle handle(
                ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            FILETIME now{};
            ::GetSystemTimeAsFileTime(&now);
            ULARGE_INTEGER time{{now.dwLowDateTime, now.dwHighDateTime}};
            time.QuadPart -= 2ull * 60 * 10'000'000;  // two minutes ago
            const FILETIME old{time.LowPart, time.HighPart};
            EXPECT_TRUE(::SetFileTime(handle.Get(), nullptr, nullptr, &old));
        }
        return path;
    };
    const fs::path stale = makeTemp(L".vorlin-desktop.ini.AbCd1234.tmp", true);
    const fs::path fresh = makeTemp(L".vorlin-desktop.ini.Zz99yy88.tmp", false);
    const fs::path otherFile = makeTemp(L".other.ini.AbCd1234.tmp", true);
    const fs::path notOurs = makeTemp(L".vorlin-desktop.ini.AbCd12345.tmp", true);

    ASSERT_TRUE(Saved(profile::WriteString(file, "CONFIG", "COMPORT", "COM4")));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(otherFile));
    EXPECT_TRUE(fs::exists(notOurs));
}

// The temporary file of a save lies beside the file however its path is written: with "/" between
// its parts, or relative to the current folder.
TEST_F(ProfileWin32, SavesBesideTheFileHoweverItsPathIsWritten)
{
    struct RestoreCurrentFolder {
        ~RestoreCurrentFolder() { ::SetCurrentDirectoryW(previous); }
        wchar_t previous[MAX_PATH] = {};
    } restore;
    ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, restore.previous), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
    const std::pair<const char*, std::wstring> cases[] = {
        {"with slashes", file.generic_wstring()},
        {"relative to the current folder", L"vorlin-desktop.ini"},
        {"relative, with a folder", L"..\\" + folder.filename().wstring() + L"/vorlin-desktop.ini"},
    };
    int saved = 0;
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        const std::string value = "COM" + std::to_string(++saved);
        EXPECT_TRUE(Saved(profile::WriteString(path, "CONFIG", "COMPORT", value)));
        EXPECT_EQ(ReadBytes(file), "[CONFIG]\r\nCOMPORT=" + value + "\r\n");
        std::vector<std::wstring> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().wstring());
        EXPECT_EQ(names, std::vector<std::wstring>{L"vorlin-desktop.ini"});
    }
}

// The settings file's name is the executable's with its last extension replaced, the folders left
// as they are, however the path is written.
// Symbolic links that a test makes, and removes again, each before what it leads to goes. Made and
// removed as Windows does it (a link needs the privilege, or developer mode), except under Wine,
// whose own calls act on the file a link leads to (CreateSymbolicLinkW makes nothing though it says
// it did, DeleteFileW removes the target) and which can remove no link that leads nowhere: there
// they are Linux links, made and removed by ln and rm, which Wine starts as it starts a Windows
// program, on the Linux paths it names. It hands back no handle to such a program to wait on, so
// what it does is waited for.
class SymbolicLinks {
public:
    SymbolicLinks() = default;
    SymbolicLinks(const SymbolicLinks&) = delete;
    SymbolicLinks& operator=(const SymbolicLinks&) = delete;
    ~SymbolicLinks() { RemoveAll(); }

    // A link at `link` leading to `target` (relative to the link's folder, or absolute), which must
    // be there; whether it was made.
    bool Make(const fs::path& link, const fs::path& target)
    {
        if (!fs::exists(target.is_absolute() ? target : link.parent_path() / target))
            return false;
        links_.push_back(link);
        if (unixFileName_ == nullptr) {
            return ::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
                && Exists(link);
        }
        const std::wstring unixTarget = target.is_absolute() ? UnixName(target) : target.generic_wstring();
        return RunOnLinux(L"/bin/ln -s \"" + unixTarget + L"\" \"" + UnixName(link) + L"\"")
            && WaitUntil([&] { return Exists(link); });
    }

    void RemoveAll()
    {
        for (const fs::path& link : links_) {
            if (unixFileName_ == nullptr)
                ::DeleteFileW(link.c_str());
            else if (RunOnLinux(L"/bin/rm -f \"" + UnixName(link) + L"\""))
                WaitUntil([&] { return !Exists(link); });
        }
        links_.clear();
    }

private:
    using UnixFileName = char*(CDECL*)(const wchar_t*);

    static bool Exists(const fs::path& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

    static bool WaitUntil(const std::function<bool()>& done)
    {
        for (int look = 0; look < 500 && !done(); ++look)
            ::Sleep(10);
        return done();
    }

    std::wstring UnixName(const fs::path& path) const
    {
        char* name = unixFileName_(path.c_str());
        const std::wstring wide = name != nullptr ? Widen(name) : L"";
        ::HeapFree(::GetProcessHeap(), 0, name);
        return wide;
    }

    static bool RunOnLinux(std::wstring command)
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &started))
            return false;
        const UniqueHandle process(started.hProcess);
        const UniqueHandle thread(started.hThread);
        return true;
    }

    // Wine's own export: only Wine has it.
    const UnixFileName unixFileName_ = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    std::vector<fs::path> links_;
};

std::vector<std::wstring> NamesIn(const fs::path& folder)
{
    std::vector<std::wstring> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
}

// The settings file may be a symbolic link: a save replaces the file it leads to (through a chain
// of links too), beside that file, and the link stays, as on Linux.
TEST_F(ProfileWin32, ASaveThroughASymbolicLinkReplacesTheFileItLeadsTo)
{
    const fs::path elsewhere = folder / L"elsewhere";
    fs::create_directory(elsewhere);
    const fs::path real = elsewhere / L"real.ini";
    struct Case {
        const char* name;
        std::vector<std::pair<fs::path, fs::path>> links;  // link and where it leads, the settings file first
        std::vector<std::wstring> namesBeside;              // the names in the settings file's folder
    };
    const Case cases[] = {
        {"Absolute", {{file, real}}, {L"elsewhere", L"vorlin-desktop.ini"}},
        {"Relative", {{file, L"elsewhere\\real.ini"}}, {L"elsewhere", L"vorlin-desktop.ini"}},
        {"AChainOfLinks",
         {{file, folder / L"middle.ini"}, {folder / L"middle.ini", L"elsewhere\\real.ini"}},
         {L"elsewhere", L"middle.ini", L"vorlin-desktop.ini"}},
    };
    SymbolicLinks made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        made.RemoveAll();
        WriteBytes(real, "; kept\r\n[CONFIG]\r\nCOMPORT=COM3\r\n");
        // Each link after what it leads to.
        for (auto link = c.links.rbegin(); link != c.links.rend(); ++link) {
            if (!made.Make(link->first, link->second))
                GTEST_SKIP() << "no symbolic link can be made here";
        }

        for (const char* port : {"COM4", "COM5"}) {
            ASSERT_TRUE(Saved(profile::WriteString(file, "CONFIG", "COMPORT", port)));
            const std::string saved = std::string("; kept\r\n[CONFIG]\r\nCOMPORT=") + port + "\r\n";
            EXPECT_EQ(ReadBytes(real), saved) << "the file the link leads to";
            EXPECT_EQ(ReadBytes(file), saved) << "through the link";
            EXPECT_EQ(profile::ReadString(file, "CONFIG", "COMPORT", "COM1"), port);
        }
        EXPECT_EQ(NamesIn(folder), c.namesBeside);
        EXPECT_EQ(NamesIn(elsewhere), std::vector<std::wstring>{L"real.ini"});
    }
}

TEST(ReplaceExtensionWin32, ReplacesTheFileNamesLastExtensionOnly)
{
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\Program Files\\Vorlin\\vorlin-desktop.exe", L"C:\\Program Files\\Vorlin\\vorlin-desktop.ini"},
        {L"C:\\Vorlin\\reader.v2.exe", L"C:\\Vorlin\\reader.v2.ini"},
        {L"C:\\a.b\\vorlin.desktop.exe", L"C:\\a.b\\vorlin.desktop.ini"},
        {L"C:\\a.b\\vorlin-desktop.exe", L"C:\\a.b\\vorlin-desktop.ini"},
        {L"C:\\Vorlin.d\\reader", L"C:\\Vorlin.d\\reader.ini"},
        {L"C:\\Vorlin\\.reader", L"C:\\Vorlin\\.ini"},
        {L"C:\\Vorlin\\reader.", L"C:\\Vorlin\\reader.ini"},
        {L"D:/Vorlin.d/reader.exe", L"D:/Vorlin.d/reader.ini"},
        {L"D:/Vorlin.d\\reader", L"D:/Vorlin.d\\reader.ini"},
        {L"C:reader.exe", L"C:reader.ini"},
        {L"C:.d", L"C:.ini"},
        {L"reader.exe", L"reader.ini"},
        {L"\\\\?\\C:\\Zażółć.x\\reader", L"\\\\?\\C:\\Zażółć.x\\reader.ini"},
        {L"\\\\server\\share.d\\reader", L"\\\\server\\share.d\\reader.ini"},
    };
    for (const auto& [executable, settings] : cases)
        EXPECT_EQ(Narrow(ReplaceExtension(executable, ".ini")), Narrow(settings)) << Narrow(executable);
}

// What print_executable_path, copied into `folder` as `name` and run there, writes: the executable's
// path and the settings file's, one line each.
std::string PathsSeenFrom(const fs::path& folder, const std::wstring& name)
{
    wchar_t self[MAX_PATH] = {};
    EXPECT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const fs::path program = folder / name;
    fs::copy_file(fs::path(self).parent_path() / PRINT_EXECUTABLE_PATH, program);
    const fs::path answer = folder / L"answer.txt";
    fs::remove(answer);

    std::wstring commandLine = L"\"" + program.wstring() + L"\" \"" + answer.wstring() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process)) {
        ADD_FAILURE() << "CreateProcessW: " << SystemErrorText(::GetLastError());
        return {};
    }
    const UniqueHandle processHandle(process.hProcess);
    const UniqueHandle threadHandle(process.hThread);
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 30'000), WAIT_OBJECT_0);
    DWORD status = 1;
    ::GetExitCodeProcess(process.hProcess, &status);
    EXPECT_EQ(status, 0u);
    return ReadBytes(answer);
}

TEST(ExecutablePathWin32, FindsAFolderNamedOutsideTheAnsiCodePage)
{
    const fs::path folder = fs::temp_directory_path() / L"Zażółć gęślą jaźń";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string expected = Narrow((folder / L"vorlin-desktop.exe").wstring()) + "\n"
        + Narrow((folder / L"vorlin-desktop.ini").wstring());
    EXPECT_EQ(PathsSeenFrom(folder, L"vorlin-desktop.exe"), expected);
    fs::remove_all(folder);
}

// The Windows program is portable wherever it lies: in a folder named bin too, where the Linux
// program counts as installed and keeps each user's file in their own folder, and whatever HOME and
// XDG_CONFIG_HOME say (a Windows user may have them set; the child inherits them from here).
TEST(SettingsFileWin32, LiesBesideTheProgramInAFolderNamedBinToo)
{
    const fs::path folder = fs::temp_directory_path() / L"vorlin-programs" / L"bin";
    fs::remove_all(folder.parent_path());
    fs::create_directories(folder);
    const std::string expected = Narrow((folder / L"vorlin-desktop.exe").wstring()) + "\n"
        + Narrow((folder / L"vorlin-desktop.ini").wstring());
    ASSERT_TRUE(::SetEnvironmentVariableW(L"HOME", L"/home/anna"));
    ASSERT_TRUE(::SetEnvironmentVariableW(L"XDG_CONFIG_HOME", L"/home/anna/.config"));
    EXPECT_EQ(PathsSeenFrom(folder, L"vorlin-desktop.exe"), expected);
    ::SetEnvironmentVariableW(L"HOME", nullptr);
    ::SetEnvironmentVariableW(L"XDG_CONFIG_HOME", nullptr);
    fs::remove_all(folder.parent_path());
}

// The settings file is named as the executable is up to its last dot, whatever dots the name or the
// folders have.
TEST(SettingsFileWin32, TakesTheExecutablesNameUpToItsLastDot)
{
    const fs::path folder = fs::temp_directory_path() / L"vorlin a.b";
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"vorlin.desktop.exe", L"vorlin.desktop.ini"},
        {L"vorlin-desktop.exe", L"vorlin-desktop.ini"},
    };
    for (const auto& [executable, settings] : cases) {
        SCOPED_TRACE(Narrow(executable));
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string expected =
            Narrow((folder / executable).wstring()) + "\n" + Narrow((folder / settings).wstring());
        EXPECT_EQ(PathsSeenFrom(folder, executable), expected);
    }
    fs::remove_all(folder);
}

}  // namespace
