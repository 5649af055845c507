// Typing a code into another program's window through SendInput, under Wine: into
// typed-text-window.exe, a small program whose multi-line field has the keyboard focus, read back
// with WM_GETTEXT. The program and this test's thread are on a desktop of the test's own, whose
// foreground window no other test's window can take.

#include "platform/UniqueHandle.h"
#include "session/KeyTyping.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Deadlines for liveness only: a first start in a Wine session can take seconds.
constexpr auto WindowDeadline = 20s;
constexpr auto TextDeadline = 5s;

struct DesktopCloser {
    void operator()(HDESK desktop) const { ::CloseDesktop(desktop); }
};

class TypingIntoAnotherProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::wstring name = L"VorlinTypingTest" + std::to_wstring(::GetCurrentProcessId());
        desktop_.reset(::CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr));
        ASSERT_TRUE(desktop_) << ::GetLastError();
        ASSERT_TRUE(::SetThreadDesktop(desktop_.get())) << ::GetLastError();

        std::wstring commandLine = L"typed-text-window.exe";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.lpDesktop = name.data();
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     &startup, &started))
            << ::GetLastError();
        process_.Reset(started.hProcess);
        UniqueHandle thread(started.hThread);

        const auto deadline = Clock::now() + WindowDeadline;
        while (!(window_ = ::FindWindowW(L"VorlinTypedTextWindow", nullptr)) || ::GetForegroundWindow() != window_
               || !(field_ = ::FindWindowExW(window_, nullptr, L"EDIT", nullptr))) {
            ASSERT_LT(Clock::now(), deadline) << "typed-text-window.exe showed no window in the foreground";
            std::this_thread::sleep_for(20ms);
        }
    }

    void TearDown() override
    {
        if (window_)
            ::PostMessageW(window_, WM_CLOSE, 0, 0);
        if (process_.Valid() && ::WaitForSingleObject(process_.Get(), 5000) != WAIT_OBJECT_0)
            ::TerminateProcess(process_.Get(), 1);
    }

    std::wstring FieldText() const
    {
        wchar_t text[256] = {};
        ::SendMessageW(field_, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
        return text;
    }

    // The field's text once it is `expected`, or as it is when the deadline passes: keys typed are
    // taken by the program's thread from its queue when it gets to them.
    std::wstring FieldTextOnce(const std::wstring& expected) const
    {
        const auto deadline = Clock::now() + TextDeadline;
        std::wstring text = FieldText();
        while (text != expected && Clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
            text = FieldText();
        }
        return text;
    }

    std::unique_ptr<std::remove_pointer_t<HDESK>, DesktopCloser> desktop_;
    UniqueHandle process_;
    HWND window_ = nullptr;
    HWND field_ = nullptr;
};

struct TypingCase {
    const char* text;
    bool enter;
    const wchar_t* typed;
};

void PrintTo(const TypingCase& c, std::ostream* out) { *out << '"' << c.text << '"' << (c.enter ? "+Enter" : ""); }

class TypingForm : public TypingIntoAnotherProgram, public ::testing::WithParamInterface<TypingCase> {};

// Each form of a code, with Enter (a line break in the field) and without; typed twice, as the
// second card's code follows the first.
TEST_P(TypingForm, TypesTheTextIntoTheFocusedWindow)
{
    const TypingCase& c = GetParam();
    std::unique_ptr<KeyTyper> typer = SystemKeyTyper();
    EXPECT_EQ(typer->WhyCannotType(), "");
    ASSERT_TRUE(typer->Type(c.text, c.enter));
    EXPECT_EQ(FieldTextOnce(c.typed), c.typed);
    ASSERT_TRUE(typer->Type(c.text, c.enter));
    const std::wstring twice = std::wstring(c.typed) + c.typed;
    EXPECT_EQ(FieldTextOnce(twice), twice);
}

INSTANTIATE_TEST_SUITE_P(Forms, TypingForm,
                         ::testing::Values(TypingCase{"04A13C7F22", false, L"04A13C7F22"},
                                           TypingCase{"04A13C7F22", true, L"04A13C7F22\r\n"},
                                           TypingCase{"2705096482", true, L"2705096482\r\n"},
                                           TypingCase{"060,32546", false, L"060,32546"},
                                           TypingCase{"060,32546", true, L"060,32546\r\n"}));

TEST_F(TypingIntoAnotherProgram, TypesNothingOfATextWithACharacterItCannotType)
{
    std::unique_ptr<KeyTyper> typer = SystemKeyTyper();
    Result<void> typed = typer->Type("04A1\n3C", true);
    ASSERT_FALSE(typed);
    EXPECT_NE(typed.Error().detail, "");
    EXPECT_FALSE(typer->Type("04A1\xC4\x85", true));
    ASSERT_TRUE(typer->Type("7", false));
    EXPECT_EQ(FieldTextOnce(L"7"), L"7") << "only the text that could be typed came";
}

// SendInput taking fewer events than it was given, as Windows does when other input came between or
// the lock screen has the input: the test's own import of SendInput passes the first three events to
// Windows and then refuses, as the system does, with the last error set.
extern "C" decltype(&::SendInput) __imp_SendInput;
decltype(&::SendInput) realSendInput = nullptr;
std::vector<std::vector<INPUT>> calls;

UINT WINAPI SendInputCutShort(UINT count, INPUT* inputs, int size)
{
    calls.emplace_back(inputs, inputs + count);
    if (calls.size() > 1)
        return realSendInput(count, inputs, size);
    UINT sent = realSendInput(std::min(count, 3u), inputs, size);
    ::SetLastError(ERROR_ACCESS_DENIED);
    return sent;
}

TEST_F(TypingIntoAnotherProgram, SaysWhenWindowsTookOnlySomeOfTheKeysAndLeavesNoKeyDown)
{
    realSendInput = __imp_SendInput;
    DWORD protection = 0;
    ASSERT_TRUE(::VirtualProtect(&__imp_SendInput, sizeof __imp_SendInput, PAGE_READWRITE, &protection));
    __imp_SendInput = &SendInputCutShort;
    std::unique_ptr<KeyTyper> typer = SystemKeyTyper();
    Result<void> typed = typer->Type("04A13C7F22", true);
    __imp_SendInput = realSendInput;
    ::VirtualProtect(&__imp_SendInput, sizeof __imp_SendInput, protection, &protection);

    ASSERT_FALSE(typed);
    EXPECT_EQ(typed.Error().systemCode, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(typed.Error().detail.starts_with("Windows took 3 of 22 key events: ")) << typed.Error().detail;
    EXPECT_EQ(FieldTextOnce(L"04"), L"04");
    // The '4' that went down without its key-up gets it.
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[1].size(), 1u);
    EXPECT_EQ(calls[1][0].ki.wScan, L'4');
    EXPECT_EQ(calls[1][0].ki.dwFlags, DWORD{KEYEVENTF_UNICODE | KEYEVENTF_KEYUP});
}

}  // namespace
