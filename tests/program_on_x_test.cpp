// The Linux program itself on an X server of the test's own (Xvfb), with the Opcje menu's options
// in its settings file: it asks to stay above other windows, and types each code a card sends into
// another program's window that has the keyboard focus.

#include "sim/PseudoTerminal.h"
#include "support/ChildProcess.h"
#include "support/Files.h"
#include "support/KeyRecorder.h"
#include "support/OwnXServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

class ProgramOnX : public ::testing::Test {
protected:
    void SetUp() override
    {
        display_.reset(XOpenDisplay(server_.Name().c_str()));
        ASSERT_TRUE(display_);
        // A copy of the program, beside a settings file of the test's.
        std::filesystem::copy_file(PROGRAM, folder_.Path() / "vorlin-desktop");
    }

    void StartProgram(const std::string& settings)
    {
        std::ofstream(folder_.Path() / "vorlin-desktop.ini") << settings;
        program_.emplace((folder_.Path() / "vorlin-desktop").string(), std::vector<std::string>{},
                         std::vector<std::pair<std::string, std::string>>{
                             {"DISPLAY", server_.Name()}, {"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", ""},
                             {"XDG_SESSION_TYPE", "x11"}, {"XDG_CONFIG_HOME", (folder_.Path() / "config").string()}});
    }

    // The program's main window, once it is mapped; 0 when none comes within a few seconds.
    Window ProgramWindow()
    {
        for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(20ms)) {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            XQueryTree(display_.get(), DefaultRootWindow(display_.get()), &root, &parent, &children, &count);
            Window found = 0;
            for (unsigned i = 0; i < count && found == 0; ++i) {
                char* name = nullptr;
                XWindowAttributes attributes{};
                if (XFetchName(display_.get(), children[i], &name) && name != nullptr) {
                    if (std::string(name) == "Vorlin Desktop"
                        && XGetWindowAttributes(display_.get(), children[i], &attributes)
                        && attributes.map_state == IsViewable)
                        found = children[i];
                    XFree(name);
                }
            }
            if (children != nullptr)
                XFree(children);
            if (found != 0)
                return found;
        }
        return 0;
    }

    // The window's _NET_WM_STATE, by atom name.
    std::vector<std::string> WindowManagerState(Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<std::string> names;
        if (XGetWindowProperty(display_.get(), window, XInternAtom(display_.get(), "_NET_WM_STATE", False), 0, 64,
                               False, XA_ATOM, &type, &format, &count, &after, &data) == Success
            && data != nullptr) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                char* name = XGetAtomName(display_.get(), atoms[i]);
                names.emplace_back(name);
                XFree(name);
            }
            XFree(data);
        }
        return names;
    }

    OwnXServer server_;
    std::unique_ptr<Display, DisplayCloser> display_;
    TempFolder folder_{"program_on_x_test"};
    std::optional<ChildProcess> program_;
};

TEST_F(ProgramOnX, AsksToStayAboveOtherWindowsOnlyWhenAlwaysOnTop)
{
    for (const bool onTop : {true, false}) {
        SCOPED_TRACE(onTop ? "ONTOP=1" : "ONTOP=0");
        StartProgram(onTop ? "[CONFIG]\nONTOP=1\n" : "[CONFIG]\nCOMPORT=COM1\n");
        const Window window = ProgramWindow();
        ASSERT_NE(window, 0u);
        const std::vector<std::string> state = WindowManagerState(window);
        EXPECT_EQ(std::find(state.begin(), state.end(), "_NET_WM_STATE_ABOVE") != state.end(), onTop);
        program_.reset();
        std::this_thread::sleep_for(200ms);  // its window gone before the next looks for one
    }
}

TEST_F(ProgramOnX, TypesEachCodeIntoTheFocusedWindowOfAnotherProgram)
{
    ChildProcess recorder(KEY_RECORDER, {}, {{"DISPLAY", server_.Name()}});
    const std::string ready = recorder.ReadLine();
    ASSERT_TRUE(ready.starts_with("ready ")) << ready;
    const Window recorderWindow = std::stoul(ready.substr(6));

    const PseudoTerminal line;
    StartProgram("[CONFIG]\nCOMPORT=" + line.DevicePath() + "\nAUTOCONNECT=1\nTYPECODE=hex\nTYPEENTER=1\n");
    ASSERT_NE(ProgramWindow(), 0u);
    for (auto end = std::chrono::steady_clock::now() + 5s; !line.HeldExclusively() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(line.HeldExclusively()) << "connected at start";
    // The line rests before the card, as a reader's does.
    std::this_thread::sleep_for(300ms);
    // The recorder keeps the focus: the program's window, mapped after it, never took it.
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display_.get(), &focused, &revert);
    ASSERT_EQ(focused, recorderWindow);

    const auto typed = [&] { return TypedSoFar(display_.get(), recorderWindow, recorder); };
    line.Send({0x55});  // a stray byte, then the line rests: noise, nothing typed
    std::this_thread::sleep_for(300ms);
    line.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(typed(), "04A13C7F22<Return>");
    line.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});  // the same card laid again
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(typed(), "04A13C7F22<Return>");
}

}  // namespace
