// Typing a code into another program's window through XTest: on an X server of the test's own
// (Xvfb), into key-recorder, a small Xlib program that has the keyboard focus and prints what it
// reads of each key, in the keyboard layouts where the keys differ.

#include "session/KeyTyping.h"
#include "support/ChildProcess.h"
#include "support/EnvironmentVariable.h"
#include "support/KeyRecorder.h"
#include "support/OwnXServer.h"
#include "support/ResultChecks.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// The test's X server with key-recorder's window focused on it, and the test's own connection.
class TypingIntoAnotherWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(server_.Name().empty() || server_.Name() == ":");
        display_.reset(XOpenDisplay(server_.Name().c_str()));
        ASSERT_TRUE(display_);
        recorder_.emplace(KEY_RECORDER, std::vector<std::string>{}, std::vector<std::pair<std::string, std::string>>{{"DISPLAY", server_.Name()}});
        std::string ready = recorder_->ReadLine();
        ASSERT_TRUE(ready.starts_with("ready ")) << ready;
        recorderWindow_ = std::stoul(ready.substr(6));
    }

    void SetLayout(const std::string& layout)
    {
        ChildProcess setxkbmap(SETXKBMAP, {"-display", server_.Name(), layout});
        int status = setxkbmap.Wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "setxkbmap " << layout;
    }

    void LockCaps()
    {
        XkbLockModifiers(display_.get(), XkbUseCoreKbd, LockMask, LockMask);
        XSync(display_.get(), False);
    }

    // What key-recorder has read since it was last asked: a message sent after everything typed
    // so far reaches it after the keys.
    std::string Typed() { return TypedSoFar(display_.get(), recorderWindow_, *recorder_); }

    // The symbols of every keycode, as the core protocol lists them.
    std::vector<KeySym> KeyboardMap()
    {
        int first = 0;
        int last = 0;
        XDisplayKeycodes(display_.get(), &first, &last);
        int width = 0;
        KeySym* symbols = XGetKeyboardMapping(display_.get(), first, last - first + 1, &width);
        std::vector<KeySym> map(symbols, symbols + (last - first + 1) * width);
        XFree(symbols);
        return map;
    }

    // Whether any key is down: a Shift left pressed would change what the user types next.
    bool AnyKeyDown()
    {
        char keys[32] = {};
        XQueryKeymap(display_.get(), keys);
        for (char byte : keys) {
            if (byte != 0)
                return true;
        }
        return false;
    }

    OwnXServer server_;
    EnvironmentVariable display_variable_{"DISPLAY", server_.Name().c_str()};
    EnvironmentVariable wayland_{"WAYLAND_DISPLAY", nullptr};
    EnvironmentVariable session_type_{"XDG_SESSION_TYPE", nullptr};
    std::unique_ptr<Display, DisplayCloser> display_;
    std::optional<ChildProcess> recorder_;
    Window recorderWindow_ = 0;
};

struct TypingCase {
    const char* layout;
    bool capsLock;
    const char* text;
    bool enter;
    const char* typed;
};

void PrintTo(const TypingCase& c, std::ostream* out)
{
    *out << c.layout << (c.capsLock ? "+CapsLock" : "") << " \"" << c.text << "\"" << (c.enter ? "+Enter" : "");
}

class TypingInLayout : public TypingIntoAnotherWindow, public ::testing::WithParamInterface<TypingCase> {};

// Each form of a code, with Enter and without, in layouts where the keys that give its characters
// differ: on "us" none needs Shift; on AZERTY ("fr") every digit needs Shift and the comma does not;
// on a Cyrillic layout ("ru") no key gives a Latin letter, and the comma needs Shift. Caps Lock
// turns letters to upper case by itself, and must not turn the digits on AZERTY back.
TEST_P(TypingInLayout, TypesTheTextIntoTheFocusedWindowAndLeavesTheKeyboardAsItWas)
{
    const TypingCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(SetLayout(c.layout));
    if (c.capsLock)
        LockCaps();
    std::vector<KeySym> mapBefore = KeyboardMap();
    {
        std::unique_ptr<KeyTyper> typer = SystemKeyTyper();
        EXPECT_EQ(typer->WhyCannotType(), "");
        EXPECT_TRUE(Succeeded(typer->Type(c.text, c.enter)));
        EXPECT_EQ(Typed(), c.typed);
        EXPECT_FALSE(AnyKeyDown());
        // Again with the same typer: a character put on a spare key the first time is found there.
        EXPECT_TRUE(Succeeded(typer->Type(c.text, c.enter)));
        EXPECT_EQ(Typed(), c.typed);
    }
    EXPECT_EQ(KeyboardMap(), mapBefore) << "the keys the typer took for itself are given back";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TypingInLayout,
    ::testing::Values(TypingCase{"us", false, "04A13C7F22", false, "04A13C7F22"},
                      TypingCase{"us", false, "2705096482", true, "2705096482<Return>"},
                      TypingCase{"us", false, "060,32546", true, "060,32546<Return>"},
                      TypingCase{"us", true, "04A13C7F22", true, "04A13C7F22<Return>"},
                      TypingCase{"fr", false, "04A13C7F22", true, "04A13C7F22<Return>"},
                      TypingCase{"fr", false, "060,32546", false, "060,32546"},
                      TypingCase{"fr", true, "04A13C7F22", false, "04A13C7F22"},
                      TypingCase{"ru", false, "04A13C7F22", true, "04A13C7F22<Return>"},
                      TypingCase{"ru", false, "060,32546", false, "060,32546"},
                      TypingCase{"ru", true, "0FACE,0", false, "0FACE,0"}));

TEST_F(TypingIntoAnotherWindow, TypesNothingOfATextWithACharacterItCannotType)
{
    std::unique_ptr<KeyTyper> typer = SystemKeyTyper();
    Result<void> typed = typer->Type("04A1\n3C", false);
    ASSERT_FALSE(typed);
    EXPECT_NE(typed.Error().detail, "");
    EXPECT_FALSE(typer->Type("04A1ą", true));
    EXPECT_EQ(Typed(), "");
}

// An X server without the XTEST extension: the typer says so, and the program goes on.
TEST(TypingWithoutXTest, SaysTheServerLacksIt)
{
    OwnXServer server({"-extension", "XTEST"});
    EnvironmentVariable display("DISPLAY", server.Name().c_str());
    EnvironmentVariable wayland("WAYLAND_DISPLAY", nullptr);
    EnvironmentVariable sessionType("XDG_SESSION_TYPE", nullptr);
    std::unique_ptr<KeyTyper> typer = SystemKeyTyper();
    EXPECT_EQ(typer->WhyCannotType(), "");
    for (int attempt = 0; attempt < 2; ++attempt) {
        Result<void> typed = typer->Type("04A13C7F22", true);
        ASSERT_FALSE(typed);
        EXPECT_EQ(typed.Error().detail, "Serwer X „" + server.Name() +
                                            "” nie ma rozszerzenia XTEST, przez które program wpisuje kod.");
    }
}

struct SessionCase {
    const char* display;
    const char* waylandDisplay;
    const char* sessionType;
    // What WhyCannotType says; empty when typing can work.
    std::string whyNot;
    // What a Type's error says.
    std::string typeError;
};

void PrintTo(const SessionCase& c, std::ostream* out)
{
    *out << "DISPLAY=" << (c.display ? c.display : "(none)") << " WAYLAND_DISPLAY="
         << (c.waylandDisplay ? c.waylandDisplay : "(none)")
         << " XDG_SESSION_TYPE=" << (c.sessionType ? c.sessionType : "(none)");
}

class TypingInSession : public ::testing::TestWithParam<SessionCase> {};

const std::string InWayland = "W sesji Wayland system nie pozwala programom pisać w oknach innych programów.";
const std::string WithoutX =
    "Program nie działa w sesji X (zmienna DISPLAY jest pusta), więc nie ma okna, w którym mógłby pisać.";

// Whether the session lets the program type, told from its environment before anything is tried;
// and what a Type says where it cannot. No X server runs at these displays.
TEST_P(TypingInSession, SaysWhyItCannotTypeBeforeTrying)
{
    const SessionCase& c = GetParam();
    EnvironmentVariable display("DISPLAY", c.display);
    EnvironmentVariable wayland("WAYLAND_DISPLAY", c.waylandDisplay);
    EnvironmentVariable sessionType("XDG_SESSION_TYPE", c.sessionType);
    std::unique_ptr<KeyTyper> typer = SystemKeyTyper();
    EXPECT_EQ(typer->WhyCannotType(), c.whyNot);
    Result<void> typed = typer->Type("04A13C7F22", false);
    ASSERT_FALSE(typed);
    EXPECT_EQ(typed.Error().detail, c.typeError);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, TypingInSession,
    ::testing::Values(SessionCase{":0", "wayland-0", "wayland", InWayland, InWayland},
                      SessionCase{":0", "wayland-0", nullptr, InWayland, InWayland},
                      SessionCase{":0", nullptr, "wayland", InWayland, InWayland},
                      SessionCase{nullptr, "wayland-0", "wayland", InWayland, InWayland},
                      SessionCase{nullptr, nullptr, "x11", WithoutX, WithoutX},
                      SessionCase{"", nullptr, "tty", WithoutX, WithoutX},
                      SessionCase{":65000", nullptr, "x11", "", "Nie można połączyć się z serwerem X „:65000”."},
                      SessionCase{":65000", "", "", "", "Nie można połączyć się z serwerem X „:65000”."}));

}  // namespace
