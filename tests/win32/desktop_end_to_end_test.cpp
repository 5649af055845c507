// Vorlin Desktop itself under Wine, driven from outside as the reception desk uses it: a copy of
// vorlin-desktop.exe in a folder of its own with a settings file naming COM5, its main window found
// and read, Połącz pressed, cards sent on the line by pty-host (see PtyLine.h), and Koniec pressed.
// Only what another process can see is used: window classes, titles and WM_GETTEXT. The status bar
// is not read, since Wine does not carry SB_GETTEXTW across processes.

#include "PtyLine.h"
#include "platform/UniqueHandle.h"
#include "platform/Win32Text.h"
#include "win32/WindowIds.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Deadlines for liveness only: a first start in a Wine session can take seconds.
constexpr auto WindowDeadline = 20s;
constexpr auto CodeDeadline = 5s;
constexpr auto ExitDeadline = 10s;
constexpr UINT AnswerTimeoutMs = 5000;

// The program reads the port about every 100 ms and takes a code only after the line has been
// quiet for 40 ms: this leaves it time to open the port and see the quiet before the bytes come.
constexpr auto QuietBeforeACard = 300ms;

constexpr std::string_view NoCode = "00 00 00 00 00";

// A started program, ended by force if it is still running when this goes away, so that a failed
// test never leaves it behind.
class RunningProgram {
public:
    // Starts `program` with no arguments; an empty RunningProgram when CreateProcessW fails.
    static RunningProgram Start(const fs::path& program)
    {
        std::wstring commandLine = L"\"" + program.wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        RunningProgram running;
        if (::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &started)) {
            running.process_.Reset(started.hProcess);
            running.thread_.Reset(started.hThread);
            running.id_ = started.dwProcessId;
        }
        return running;
    }

    RunningProgram() = default;
    RunningProgram(RunningProgram&&) = default;
    RunningProgram& operator=(RunningProgram&&) = delete;
    ~RunningProgram()
    {
        if (process_.Valid() && !ExitStatus()) {
            ::TerminateProcess(process_.Get(), 1);
            ::WaitForSingleObject(process_.Get(), 5000);
        }
    }

    bool Started() const { return process_.Valid(); }
    DWORD Id() const { return id_; }

    // The exit status once the program has ended; nothing while it runs.
    std::optional<DWORD> ExitStatus() const { return WaitForExit(0ms); }

    std::optional<DWORD> WaitForExit(std::chrono::milliseconds deadline) const
    {
        DWORD status = 0;
        if (::WaitForSingleObject(process_.Get(), static_cast<DWORD>(deadline.count())) != WAIT_OBJECT_0
            || !::GetExitCodeProcess(process_.Get(), &status))
            return std::nullopt;
        return status;
    }

private:
    UniqueHandle process_;
    UniqueHandle thread_;
    DWORD id_ = 0;
};

// The visible top-level window of `windowClass` that belongs to `program`, if it has one now.
HWND VisibleWindowOf(const RunningProgram& program, const wchar_t* windowClass)
{
    for (HWND window = nullptr; (window = ::FindWindowExW(nullptr, window, windowClass, nullptr)) != nullptr;) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == program.Id() && ::IsWindowVisible(window))
            return window;
    }
    return nullptr;
}

// Waits until the program has shown its main window, for at most WindowDeadline; nullptr when it
// did not, or ended first.
HWND WaitForMainWindow(const RunningProgram& program)
{
    const auto deadline = Clock::now() + WindowDeadline;
    for (;;) {
        if (const HWND window = VisibleWindowOf(program, MainWindowClass))
            return window;
        if (program.ExitStatus() || Clock::now() > deadline)
            return nullptr;
        std::this_thread::sleep_for(50ms);
    }
}

std::string WhyNoMainWindow(const RunningProgram& program)
{
    const std::string what = "vorlin-desktop.exe showed no window of class " + Narrow(MainWindowClass);
    if (const std::optional<DWORD> status = program.ExitStatus())
        return what + ": it ended with status " + std::to_string(*status);
    return what + " within " + std::to_string(WindowDeadline.count()) + " s";
}

// Returns once the window's thread has handled everything sent to it before; false when it did not
// answer in time (hung, or the window is gone). A sent message is never overtaken by a later one,
// and the program's thread takes it only from its message loop.
bool WaitUntilHandled(HWND window)
{
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, AnswerTimeoutMs, &result) != 0;
}

// What a click on the button or a choice of the menu item with `command` sends. The notification
// is not waited for itself: the command may open a dialog with a message loop of its own.
bool Press(HWND window, MainWindowId command)
{
    return ::SendNotifyMessageW(window, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0)
        && WaitUntilHandled(window);
}

// A window's text, in UTF-8, through WM_GETTEXT, which Wine carries across processes.
std::string TextOf(HWND window)
{
    wchar_t text[256] = {};
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                               SMTO_ABORTIFHUNG, AnswerTimeoutMs, &length))
        return "<no answer to WM_GETTEXT>";
    return Narrow(std::wstring_view(text, length));
}

// The entries of a combo box's list, through CB_GETLBTEXT, which Wine carries across processes.
std::vector<std::string> EntriesOf(HWND combo)
{
    std::vector<std::string> entries;
    DWORD_PTR count = 0;
    if (!::SendMessageTimeoutW(combo, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, AnswerTimeoutMs, &count))
        return {"<no answer to CB_GETCOUNT>"};
    for (DWORD_PTR i = 0; i < count; ++i) {
        wchar_t entry[256] = {};
        DWORD_PTR length = 0;
        ::SendMessageTimeoutW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry), SMTO_ABORTIFHUNG,
                              AnswerTimeoutMs, &length);
        entries.push_back(Narrow(std::wstring_view(entry, length)));
    }
    return entries;
}

// Reads the window's text until it is `expected`, for at most CodeDeadline; the last text read.
std::string WaitForText(HWND window, std::string_view expected)
{
    const auto deadline = Clock::now() + CodeDeadline;
    std::string text = TextOf(window);
    while (text != expected && Clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        text = TextOf(window);
    }
    return text;
}

fs::path BesideThisTest(const wchar_t* name)
{
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path() / name;
}

// A copy of the program in a fresh folder named outside the ANSI code page, with a settings file
// naming COM5, and a fresh pseudo-terminal behind COM5.
class VorlinDesktopExe : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / L"vorlin-desktop Zażółć";
        fs::remove_all(folder);
        fs::create_directories(folder);
        program = folder / L"vorlin-desktop.exe";
        fs::copy_file(BesideThisTest(VORLIN_DESKTOP_EXE), program);
        std::ofstream settings(folder / L"vorlin-desktop.ini", std::ios::binary);
        settings << "[CONFIG]\r\nCOMPORT=COM5\r\n";
        settings.close();
        ASSERT_TRUE(settings.good()) << "cannot write the settings file";

        line.Open();
    }

    // The program has ended by now: RunningProgram does not outlive the test body.
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path folder;
    fs::path program;
    PtyLine line;
};

TEST_F(VorlinDesktopExe, ShowsEachCardTheReaderSendsAndEndsOnKoniec)
{
    const RunningProgram running = RunningProgram::Start(program);
    ASSERT_TRUE(running.Started()) << "CreateProcessW: " << SystemErrorText(::GetLastError());
    const HWND window = WaitForMainWindow(running);
    ASSERT_NE(window, nullptr) << WhyNoMainWindow(running);
    ASSERT_TRUE(WaitUntilHandled(window)) << "the main window does not answer";

    EXPECT_EQ(TextOf(window), Narrow(MainWindowTitle));
    const HWND codeField = ::GetDlgItem(window, CardCodeFieldId);
    ASSERT_NE(codeField, nullptr) << "the main window has no child with id " << CardCodeFieldId;
    EXPECT_EQ(TextOf(codeField), NoCode);

    ASSERT_TRUE(Press(window, ConnectCommand)) << "the main window did not handle Połącz";
    std::this_thread::sleep_for(QuietBeforeACard);
    line.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    EXPECT_EQ(WaitForText(codeField, "04 A1 3C 7F 22 "), "04 A1 3C 7F 22 ");

    // The next card replaces the first; its bytes are ones a line discipline or flow control
    // would take or change.
    std::this_thread::sleep_for(QuietBeforeACard);
    line.Send({0x11, 0x13, 0x00, 0xFF, 0x0D});
    EXPECT_EQ(WaitForText(codeField, "11 13 00 FF 0D "), "11 13 00 FF 0D ");

    // The window goes away while this waits, so whether the wait was answered does not matter.
    Press(window, QuitCommand);
    const std::optional<DWORD> status = running.WaitForExit(ExitDeadline);
    ASSERT_TRUE(status) << "vorlin-desktop.exe was still running " << ExitDeadline.count()
                        << " s after Koniec";
    EXPECT_EQ(*status, 0u);
}

// The port chosen in Konfiguracja is used and remembered beside the program: a first start without
// a settings file (COM4), COM15 picked from the ports Wine registers, the file written, a card read
// through COM15, and the choice there at the next start.
TEST_F(VorlinDesktopExe, RemembersThePortChosenInKonfiguracjaBesideItself)
{
    const fs::path settingsFile = folder / L"vorlin-desktop.ini";
    fs::remove(settingsFile);
    {
        const RunningProgram running = RunningProgram::Start(program);
        ASSERT_TRUE(running.Started()) << "CreateProcessW: " << SystemErrorText(::GetLastError());
        const HWND window = WaitForMainWindow(running);
        ASSERT_NE(window, nullptr) << WhyNoMainWindow(running);

        ASSERT_TRUE(Press(window, SettingsCommand)) << "the main window did not handle Ustawienia";
        HWND dialog = nullptr;
        const auto deadline = Clock::now() + CodeDeadline;
        while ((dialog = VisibleWindowOf(running, SettingsDialogClass)) == nullptr && Clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        ASSERT_NE(dialog, nullptr) << "Konfiguracja did not open";
        EXPECT_EQ(TextOf(dialog), Narrow(SettingsDialogTitle));
        const HWND combo = ::GetDlgItem(dialog, PortComboId);
        EXPECT_EQ(TextOf(combo), "COM4");
        EXPECT_EQ(EntriesOf(combo), (std::vector<std::string>{"COM1", "COM5", "COM15"}));

        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"COM15"), SMTO_ABORTIFHUNG,
                              AnswerTimeoutMs, &ignored);
        ASSERT_TRUE(::SendNotifyMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0));
        // The dialog's own loop ends once it has handled OK; the dialog then hides.
        const auto closing = Clock::now() + CodeDeadline;
        while (::IsWindowVisible(dialog) && Clock::now() < closing)
            std::this_thread::sleep_for(20ms);
        ASSERT_FALSE(::IsWindowVisible(dialog)) << "OK left Konfiguracja open";
        ASSERT_TRUE(WaitUntilHandled(window));

        std::ifstream saved(settingsFile, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(saved)), {});
        EXPECT_NE(bytes.find("COMPORT=COM15"), std::string::npos) << "the settings file holds: " << bytes;

        const HWND codeField = ::GetDlgItem(window, CardCodeFieldId);
        ASSERT_TRUE(Press(window, ConnectCommand));
        std::this_thread::sleep_for(QuietBeforeACard);
        line.Send({0x32, 0xC4, 0x55, 0x66, 0x77});
        EXPECT_EQ(WaitForText(codeField, "32 C4 55 66 77 "), "32 C4 55 66 77 ");

        Press(window, QuitCommand);
        ASSERT_EQ(running.WaitForExit(ExitDeadline), std::optional<DWORD>(0));
    }
    // The next start is on the port that was chosen: it connects and reads there at once.
    const RunningProgram again = RunningProgram::Start(program);
    const HWND window = WaitForMainWindow(again);
    ASSERT_NE(window, nullptr) << WhyNoMainWindow(again);
    const HWND codeField = ::GetDlgItem(window, CardCodeFieldId);
    line.Open();
    ASSERT_TRUE(Press(window, ConnectCommand));
    std::this_thread::sleep_for(QuietBeforeACard);
    line.Send({0x06, 0xC1, 0x2D, 0x0E, 0x9F});
    EXPECT_EQ(WaitForText(codeField, "06 C1 2D 0E 9F "), "06 C1 2D 0E 9F ");
    Press(window, QuitCommand);
    EXPECT_EQ(again.WaitForExit(ExitDeadline), std::optional<DWORD>(0));
}

}  // namespace
