// The Windows program's windows, made and driven in this process under Wine (no display: windows
// exist and take messages but are never drawn). Commands are sent as the button and the menu send
// them; what the windows show is read back from their controls. COM5 leads to a pseudo-terminal
// that pty-host plays the reader on (see PtyLine.h).

#include "PtyLine.h"
#include "desk/Options.h"
#include "support/FakeSession.h"
#include "link/CardReader.h"
#include "link/Reception.h"
#include "platform/UniqueHandle.h"
#include "platform/Win32Text.h"
#include "win32/ElidedText.h"
#include "win32/ErrorBox.h"
#include "win32/MainWindow.h"
#include "win32/WakeTimer.h"
#include "win32/WindowIds.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs the messages of this thread (its windows' timers among them) until `done` holds or the
// deadline passes; whether it came to hold.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = 3s)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        MSG message{};
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void PumpFor(std::chrono::milliseconds time)
{
    PumpUntil([] { return false; }, time);
}

std::string Text(HWND window)
{
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return Narrow(text);
}

std::string Panel(HWND mainWindow, int panel)
{
    const HWND bar = ::GetDlgItem(mainWindow, StatusBarId);
    wchar_t text[512]{};
    ::SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(text));
    return Narrow(text);
}

HMENU FileMenu(HWND mainWindow) { return ::GetSubMenu(::GetMenu(mainWindow), 0); }

std::string MenuCaption(HWND mainWindow, UINT command)
{
    wchar_t text[128]{};
    ::GetMenuStringW(FileMenu(mainWindow), command, text, 128, MF_BYCOMMAND);
    return Narrow(text);
}

bool MenuItemEnabled(HWND mainWindow, UINT command)
{
    return (::GetMenuState(FileMenu(mainWindow), command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
}

// A click on the button or a menu item, as the system sends it.
void Command(HWND window, int id)
{
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

RECT ClientPlace(HWND control)
{
    RECT place{};
    ::GetWindowRect(control, &place);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// A child window and where it lies at 96 dpi.
struct Place {
    int id;
    RECT at96;
};

// Pixels at 96 dpi as many at `dpi`.
LONG Scaled(LONG pixels, UINT dpi) { return ::MulDiv(pixels, static_cast<int>(dpi), 96); }

// That `window`'s client area and each of `places` are their sizes at 96 dpi scaled to `dpi`; the
// control `ownHeight` (if any) keeps a height of its own.
void ExpectLaidOutAt(HWND window, UINT dpi, SIZE client96, std::span<const Place> places, int ownHeight = 0)
{
    RECT client{};
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right, Scaled(client96.cx, dpi));
    EXPECT_EQ(client.bottom, Scaled(client96.cy, dpi));
    for (const Place& place : places) {
        SCOPED_TRACE(place.id);
        const RECT actual = ClientPlace(::GetDlgItem(window, place.id));
        EXPECT_EQ(actual.left, Scaled(place.at96.left, dpi));
        EXPECT_EQ(actual.top, Scaled(place.at96.top, dpi));
        EXPECT_EQ(actual.right, Scaled(place.at96.right, dpi));
        if (place.id != ownHeight) {
            EXPECT_EQ(actual.bottom, Scaled(place.at96.bottom, dpi));
        }
    }
}

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The tooltip control that `owner` owns; nullptr when it has none.
HWND TooltipOf(HWND owner)
{
    struct Search {
        HWND owner;
        HWND found = nullptr;
    } search{owner};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            wchar_t kind[64]{};
            ::GetClassNameW(window, kind, 64);
            if (std::wstring(kind) == TOOLTIPS_CLASSW && ::GetWindow(window, GW_OWNER) == s->owner) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The text of the tool (`window`, `id`) as the tooltip control `tips` holds it.
std::string ToolText(HWND tips, HWND window, UINT_PTR id)
{
    wchar_t text[1024]{};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = window;
    tool.uId = id;
    tool.lpszText = text;
    ::SendMessageW(tips, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
    return Narrow(text);
}

// The tooltip text of a status panel, as the window's tooltip control holds it.
std::string PanelTip(HWND mainWindow, int panel)
{
    const HWND tips = TooltipOf(mainWindow);
    if (tips == nullptr)
        return "(no tooltip control)";
    return ToolText(tips, ::GetDlgItem(mainWindow, StatusBarId), static_cast<UINT_PTR>(panel));
}

// The edit field of a combo box that has one.
HWND EditOf(HWND combo) { return ::FindWindowExW(combo, nullptr, L"Edit", nullptr); }

// The tooltip text of the settings dialog's port field: the same over the combo box and over its
// edit field, where the mouse is over the text.
std::string FieldTip(HWND dialog)
{
    const HWND tips = TooltipOf(dialog);
    if (tips == nullptr)
        return "(no tooltip control)";
    const HWND combo = ::GetDlgItem(dialog, PortComboId);
    const std::string overBox = ToolText(tips, dialog, reinterpret_cast<UINT_PTR>(combo));
    const std::string overText = ToolText(tips, dialog, reinterpret_cast<UINT_PTR>(EditOf(combo)));
    if (overBox != overText)
        return "over the box: \"" + overBox + "\", over the text: \"" + overText + "\"";
    return overBox;
}

// Typed over the field's whole text, as the keyboard types: the text selected, Backspace, then
// each character.
void TypeInto(HWND combo, std::wstring_view text)
{
    const HWND edit = EditOf(combo);
    ::SendMessageW(edit, EM_SETSEL, 0, -1);
    ::SendMessageW(edit, WM_CHAR, VK_BACK, 1);
    for (const wchar_t letter : text)
        ::SendMessageW(edit, WM_CHAR, letter, 1);
}

// What the error box would have shown.
struct ShownBox {
    std::wstring text;
    std::wstring caption;
    UINT type;
    HWND owner;
};
std::vector<ShownBox> shownBoxes;

int WINAPI RecordBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type)
{
    shownBoxes.push_back({text, caption, type, owner});
    return IDOK;
}

// Runs `action` once the settings dialog is open, from inside its own message loop, as a user
// would act on it; the action must close the dialog.
std::function<void(HWND)> dialogAction;
UINT_PTR dialogTimer = 0;

void NoDialogAction()
{
    if (dialogTimer != 0)
        ::KillTimer(nullptr, dialogTimer);
    dialogTimer = 0;
    dialogAction = nullptr;
}

void WhenTheDialogIsOpen(std::function<void(HWND)> action)
{
    NoDialogAction();
    dialogAction = std::move(action);
    dialogTimer = ::SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR timer, DWORD) {
        const HWND dialog = ::FindWindowW(SettingsDialogClass, nullptr);
        if (dialog == nullptr || !::IsWindowVisible(dialog))
            return;
        ::KillTimer(nullptr, timer);
        dialogTimer = 0;
        const auto action = std::move(dialogAction);
        dialogAction = nullptr;
        action(dialog);
    });
}

// Runs `steps` one after another while the settings dialog is open, each from inside the dialog's
// own message loop at a later tick, once what the step before posted (keys) has been handled; the
// dialog's loop takes posted messages before timers. Steps after the dialog has closed never run.
int stepsRun = 0;

void RunSteps(std::shared_ptr<const std::vector<std::function<void(HWND)>>> steps, std::size_t from)
{
    if (from == steps->size())
        return;
    WhenTheDialogIsOpen([steps, from](HWND dialog) {
        RunSteps(steps, from + 1);
        ++stepsRun;
        (*steps)[from](dialog);
    });
}

void InTheDialog(std::vector<std::function<void(HWND)>> steps)
{
    stepsRun = 0;
    RunSteps(std::make_shared<const std::vector<std::function<void(HWND)>>>(std::move(steps)), 0);
}

// A key as the system posts it to the focused control, for the dialog's loop to take; Shift held
// down with it (kept down until the next key is pressed).
struct Key {
    const char* name;
    UINT message;
    WPARAM key;
    bool shift = false;
};
const Key Tab{"Tab", WM_KEYDOWN, VK_TAB};
const Key ShiftTab{"Shift+Tab", WM_KEYDOWN, VK_TAB, true};
const Key Enter{"Enter", WM_KEYDOWN, VK_RETURN};
const Key Escape{"Escape", WM_KEYDOWN, VK_ESCAPE};
const Key AltF4{"Alt+F4", WM_SYSKEYDOWN, VK_F4};
const Key AltP{"Alt+P", WM_SYSCHAR, L'p'};

void HoldShift(bool down)
{
    BYTE keys[256]{};
    ::GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    ::SetKeyboardState(keys);
}

void ReleaseShift() { HoldShift(false); }

void Press(const Key& key)
{
    HoldShift(key.shift);
    // The context bit: Alt is down.
    const LPARAM alt = key.message == WM_KEYDOWN ? 0 : (1 << 29);
    ::PostMessageW(::GetFocus(), key.message, key.key, 1 | alt);
}

// The control of `dialog` that has the focus (the combo box for its edit field); 0 for none.
int FocusedControl(HWND dialog)
{
    HWND focus = ::GetFocus();
    while (focus != nullptr && ::GetParent(focus) != dialog)
        focus = ::GetParent(focus);
    return focus != nullptr ? ::GetDlgCtrlID(focus) : 0;
}

std::vector<std::string> ListEntries(HWND combo)
{
    std::vector<std::string> entries;
    const auto count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        wchar_t entry[256]{};
        ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
        entries.push_back(Narrow(entry));
    }
    return entries;
}

class Win32Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() / L"vorlin Zażółć okna" / Widen(test->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        settingsFile = folder / L"vorlin-desktop.ini";
        shownBoxes.clear();
        replacedBox = ReplaceMessageBox(RecordBox);
    }

    void TearDown() override
    {
        NoDialogAction();
        ReleaseShift();
        window.reset();
        ReplaceMessageBox(replacedBox);
        // A window closed by a test leaves no quit request for the next one.
        MSG message{};
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        std::error_code ignored;
        ::SetFileAttributesW(settingsFile.c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(folder, ignored);
    }

    void RememberPort(const std::string& port)
    {
        std::ofstream(settingsFile, std::ios::binary) << "[CONFIG]\r\nCOMPORT=" << port << "\r\n";
    }

    HWND Open()
    {
        window = std::make_unique<MainWindow>(settingsFile, CardReader::SystemPorts(), [this] { closed = true; });
        window->Show(SW_SHOWNORMAL);
        return window->Handle();
    }

    // The main window on COM5, which leads to `line`'s pseudo-terminal, opened here.
    HWND OpenOnCom5(PtyLine& line)
    {
        line.Open();
        RememberPort("COM5");
        return Open();
    }

    // The window open on COM5 and connected to it (see Connected()).
    HWND ConnectedOnCom5(PtyLine& line)
    {
        const HWND main = OpenOnCom5(line);
        Command(main, ConnectCommand);
        return main;
    }
    static bool Connected(HWND main) { return Panel(main, ConnectionPanel) == "Połączono"; }

    fs::path folder;
    fs::path settingsFile;
    std::unique_ptr<MainWindow> window;
    bool closed = false;
    MessageBoxFunction replacedBox = nullptr;
};

// Each step of the connect toggle and what the window shows after it: the button, its menu item,
// whether Ustawienia may be used, and the right status panel.
TEST_F(Win32Windows, FollowsTheStatesOfTheConnectToggle)
{
    PtyLine line;
    line.Open();
    RememberPort("COM7");  // not mapped under Wine: it does not exist
    const HWND main = Open();
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* button;
        const char* menu;
        bool settings;
        const char* status;
    };
    const auto choose = [&](const std::string& port) {
        return [&, port] {
            WhenTheDialogIsOpen([port](HWND dialog) {
                ::SetWindowTextW(::GetDlgItem(dialog, PortComboId), Widen(port).c_str());
                Command(dialog, IDOK);
            });
            Command(main, SettingsCommand);
        };
    };
    const Step steps[] = {
        {"start", [] {}, "Połącz", "P&ołącz", true, ""},
        {"a port that does not exist", [&] { Command(main, ConnectCommand); }, "Połącz", "P&ołącz", true,
         "Nie można otworzyć portu !"},
        {"COM5 chosen", choose("COM5"), "Połącz", "P&ołącz", true, "Nie można otworzyć portu !"},
        {"connect", [&] { Command(main, ConnectCommand); }, "Rozłącz", "Rozłącz", false, "Połączono"},
        {"Ustawienia while connected",
         [&] {
             // Were it to open, it is closed again at once, and said to have opened.
             WhenTheDialogIsOpen([](HWND dialog) {
                 ADD_FAILURE() << "Ustawienia opened while connected";
                 Command(dialog, IDCANCEL);
             });
             Command(main, SettingsCommand);
             NoDialogAction();
         },
         "Rozłącz", "Rozłącz", false, "Połączono"},
        {"disconnect", [&] { Command(main, ConnectCommand); }, "Połącz", "Połącz", true, "Rozłączono"},
        {"connect again", [&] { Command(main, ConnectCommand); }, "Rozłącz", "Rozłącz", false, "Połączono"},
        {"disconnect again", [&] { Command(main, ConnectCommand); }, "Połącz", "Połącz", true, "Rozłączono"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(Text(::GetDlgItem(main, ConnectCommand)), step.button);
        EXPECT_EQ(MenuCaption(main, ConnectCommand), step.menu);
        EXPECT_EQ(MenuItemEnabled(main, SettingsCommand), step.settings);
        EXPECT_EQ(Panel(main, ConnectionPanel), step.status);
        EXPECT_EQ(Text(::GetDlgItem(main, CardCodeFieldId)), "00 00 00 00 00");
    }
    EXPECT_EQ(Panel(main, PortPanel), "COM5");
}

TEST_F(Win32Windows, StartsOnTheBuiltInPortOrTheRememberedOne)
{
    HWND main = Open();
    EXPECT_EQ(Text(main), "Vorlin Desktop");
    EXPECT_EQ(Panel(main, PortPanel), "COM4");
    EXPECT_EQ(Panel(main, ConnectionPanel), "");
    EXPECT_EQ(Text(::GetDlgItem(main, CardCodeFieldId)), "00 00 00 00 00");
    EXPECT_FALSE(fs::exists(settingsFile)) << "a start wrote the settings file";

    window.reset();
    RememberPort("COM15");
    main = Open();
    EXPECT_EQ(Panel(main, PortPanel), "COM15");
    EXPECT_EQ(PanelTip(main, PortPanel), "COM15");
}

// A settings file that is there but cannot be read leaves the window on the built-in port, as if
// there were none; the reason is in the port panel's tooltip, for whoever looks, and nothing pops up.
TEST_F(Win32Windows, TellsWhyTheSettingsFileCannotBeReadInThePortPanelsTooltip)
{
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string reason;  // empty: the file is read
    };
    const Case cases[] = {
        {"TooLarge",
         [&] {
             std::ofstream(settingsFile, std::ios::binary)
                 << "[CONFIG]\r\nCOMPORT=COM5\r\n" << std::string(1024 * 1024, ';');
         },
         "The file is larger than 1 MiB, the most a settings file may hold."},
        {"NulBytes",
         [&] { std::ofstream(settingsFile, std::ios::binary) << std::string("[CONFIG]\r\nCOMPORT=COM5\r\n\0", 25); },
         "The file contains NUL bytes and is not a text settings file."},
        {"Folder", [&] { fs::create_directory(settingsFile); }, "It is a folder, not a file."},
        {"Readable", [&] { std::ofstream(settingsFile, std::ios::binary) << "[OTHER]\r\n"; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        fs::remove_all(settingsFile);
        c.make();
        const HWND main = Open();
        EXPECT_EQ(Panel(main, PortPanel), "COM4");
        const std::string reason =
            c.reason.empty() ? "" : "\nUnable to read " + Narrow(settingsFile.wstring()) + ": " + c.reason;
        EXPECT_EQ(PanelTip(main, PortPanel), "COM4" + reason);
        EXPECT_TRUE(shownBoxes.empty()) << "nothing pops up";
    }
}

// The layout of the window at 96 dpi, as drawn, and again at 150 %.
TEST_F(Win32Windows, IsLaidOutAtItsPixelsAndScalesWithTheDpi)
{
    const HWND main = Open();
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(main, GWL_STYLE));
    EXPECT_FALSE(style & WS_THICKFRAME) << "the size is fixed";
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    const HWND bar = ::GetDlgItem(main, StatusBarId);
    EXPECT_FALSE(::GetWindowLongPtrW(bar, GWL_STYLE) & SBARS_SIZEGRIP);
    EXPECT_TRUE(::GetWindowLongPtrW(::GetDlgItem(main, CardCodeFieldId), GWL_STYLE) & ES_READONLY);

    const Place places[] = {
        {CardCodeGroupId, {2, 0, 262, 70}},
        {CardCodeFieldId, {12, 16, 252, 48}},
        {ConnectCommand, {2, 72, 262, 97}},
        {StatusBarId, {0, 97, 264, 116}},
    };
    for (const UINT dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        if (dpi != 96) {
            RECT suggested{};
            ::GetWindowRect(main, &suggested);
            ::SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        }
        const auto scaled = [dpi](LONG pixels) { return Scaled(pixels, dpi); };
        ExpectLaidOutAt(main, dpi, {264, 116}, places);
        int edges[2]{};
        ASSERT_EQ(::SendMessageW(bar, SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges)), 2);
        EXPECT_EQ(edges[0], scaled(50));
        EXPECT_EQ(edges[1], -1);

        LOGFONTW font{};
        const auto fontOf = [&font](HWND control) {
            ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
        };
        fontOf(::GetDlgItem(main, CardCodeFieldId));
        EXPECT_STREQ(font.lfFaceName, L"Lucida Console");
        EXPECT_EQ(font.lfHeight, -scaled(24));
        EXPECT_EQ(font.lfCharSet, EASTEUROPE_CHARSET);
        fontOf(::GetDlgItem(main, ConnectCommand));
        EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif");
        EXPECT_EQ(font.lfHeight, -scaled(11));
    }
}

TEST_F(Win32Windows, HasTheFileMenu)
{
    const HWND main = Open();
    const HMENU bar = ::GetMenu(main);
    ASSERT_EQ(::GetMenuItemCount(bar), 2);
    wchar_t top[32]{};
    ::GetMenuStringW(bar, 0, top, 32, MF_BYPOSITION);
    EXPECT_STREQ(top, L"Plik");
    ::GetMenuStringW(bar, 1, top, 32, MF_BYPOSITION);
    EXPECT_STREQ(top, L"Opcje");
    const HMENU file = FileMenu(main);
    ASSERT_EQ(::GetMenuItemCount(file), 4);
    const std::pair<UINT, const char*> items[] = {
        {ConnectCommand, "P&ołącz"}, {SettingsCommand, "&Ustawienia"}, {QuitCommand, "Koniec"}};
    for (const auto& [command, caption] : items)
        EXPECT_EQ(MenuCaption(main, command), caption);
    EXPECT_EQ(::GetMenuItemID(file, 0), static_cast<UINT>(ConnectCommand));
    EXPECT_TRUE(::GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(::GetMenuItemID(file, 3), static_cast<UINT>(QuitCommand));
}

// The "Opcje" menu: its items checked as the settings file and the session say, each command in use
// at once and remembered. Whether "Zawsze na wierzchu" places the window above others is not read
// here: Wine 8 never marks topmost a window that owns popups (its tooltips), and puts it after them
// instead, while Windows marks it and its popups alike.
class Win32OptionsMenu : public Win32Windows {
protected:
    HWND OpenWithSession(const std::string& settings = {})
    {
        if (!settings.empty())
            std::ofstream(settingsFile, std::ios::binary) << settings;
        const HWND main = Open();
        window->UseSession(FakeSession(session));
        return main;
    }

    HMENU Options() const { return ::GetSubMenu(::GetMenu(window->Handle()), 1); }
    bool Checked(UINT command) const { return (::GetMenuState(Options(), command, MF_BYCOMMAND) & MF_CHECKED) != 0; }
    // The user opens the menu and picks the item.
    void Pick(int command) const
    {
        ::SendMessageW(window->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Options()), 1);
        ::SendMessageW(window->Handle(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
    }

    FakeSessionState session;
};

TEST_F(Win32OptionsMenu, HoldsItsItemsEachOffUntilTurnedOn)
{
    OpenWithSession();
    std::vector<std::string> items;
    for (int i = 0; i < ::GetMenuItemCount(Options()); ++i) {
        wchar_t text[64]{};
        ::GetMenuStringW(Options(), static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        items.push_back(Narrow(text));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Łącz przy starcie", "Zawsze na wierzchu", "Wpisuj kod w aktywnym oknie",
                                               "Zapisuj odczyty", "", "Uruchamiaj z systemem"}));
    const HMENU typing = ::GetSubMenu(Options(), 2);
    ASSERT_NE(typing, nullptr);
    EXPECT_EQ(::GetMenuItemCount(typing), 6);
    for (const UINT command : {ConnectAtStartCommand, AlwaysOnTopCommand, TypeEnterCommand, LogReadsCommand,
                               StartWithSystemCommand})
        EXPECT_FALSE(Checked(command)) << command;
    EXPECT_TRUE(Checked(TypeNothingCommand));
}

TEST_F(Win32OptionsMenu, EachCommandIsInUseAtOnceAndRemembered)
{
    OpenWithSession("[CONFIG]\r\nCOMPORT=COM7\r\n");
    Pick(AlwaysOnTopCommand);
    Pick(TypeFirstFormCommand + 1);  // the decimal form
    Pick(TypeEnterCommand);
    Pick(LogReadsCommand);
    Pick(ConnectAtStartCommand);
    EXPECT_TRUE(Checked(TypeFirstFormCommand + 1));
    EXPECT_FALSE(Checked(TypeNothingCommand));
    const Result<DeskOptions> saved = LoadOptions(settingsFile.wstring());
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, (DeskOptions{.connectAtStart = true, .alwaysOnTop = true, .typeCode = CodeForm::Decimal,
                                   .typeEnter = true, .logReads = true}));

    window.reset();
    OpenWithSession();
    EXPECT_TRUE(Checked(AlwaysOnTopCommand));
    Pick(AlwaysOnTopCommand);
    EXPECT_FALSE(LoadOptions(settingsFile.wstring())->alwaysOnTop);
    Pick(TypeNothingCommand);
    EXPECT_FALSE(LoadOptions(settingsFile.wstring())->typeCode);
}

TEST_F(Win32OptionsMenu, StartWithTheSessionIsTheSystemsAsItSaysWhenTheMenuOpens)
{
    OpenWithSession("[CONFIG]\r\nCOMPORT=COM7\r\n");
    Pick(StartWithSystemCommand);
    EXPECT_TRUE(session.startsWithSystem);
    EXPECT_TRUE(Checked(StartWithSystemCommand));
    session.startsWithSystem = false;
    ::SendMessageW(window->Handle(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(Options()), 1);
    EXPECT_FALSE(Checked(StartWithSystemCommand));
    Pick(StartWithSystemCommand);
    EXPECT_TRUE(session.startsWithSystem) << "the item turns on what the system has off";
}

TEST_F(Win32OptionsMenu, ACodeIsTypedOnlyWhileAnotherProgramHasTheFocus)
{
    PtyLine line;
    line.Open();
    OpenWithSession("[CONFIG]\r\nCOMPORT=COM5\r\nTYPECODE=hex\r\nTYPEENTER=1\r\n");
    Command(window->Handle(), ConnectCommand);
    ASSERT_TRUE(PumpUntil([&] { return Connected(window->Handle()); }));
    PumpFor(200ms);
    ::SendMessageW(window->Handle(), WM_ACTIVATEAPP, TRUE, 0);
    line.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    ASSERT_TRUE(PumpUntil([&] { return Text(::GetDlgItem(window->Handle(), CardCodeFieldId)) == "04 A1 3C 7F 22 "; }));
    EXPECT_TRUE(session.typed.empty()) << "never into the program itself";
    ::SendMessageW(window->Handle(), WM_ACTIVATEAPP, FALSE, 0);
    PumpFor(200ms);
    line.Send({0x06, 0xC1, 0x2D, 0x0E, 0x9F});
    ASSERT_TRUE(PumpUntil([&] { return Text(::GetDlgItem(window->Handle(), CardCodeFieldId)) == "06 C1 2D 0E 9F "; }));
    EXPECT_EQ(session.typed, std::vector<std::string>{"06C12D0E9F\n"});
}

TEST_F(Win32Windows, ShowsCardsThatComeByteByByteAtLinePace)
{
    // As a UART hands them over: a byte every 4.17 ms. Each wait for the port's bytes is armed
    // before the look that reads, so it also ends for bytes that look took.
    PtyLine line;
    const HWND main = ConnectedOnCom5(line);
    ASSERT_TRUE(Connected(main)) << Panel(main, ConnectionPanel);
    const HWND field = ::GetDlgItem(main, CardCodeFieldId);
    const std::pair<std::vector<std::uint8_t>, const char*> cards[] = {
        {{0x04, 0xA1, 0x3C, 0x7F, 0x22}, "04 A1 3C 7F 22 "}, {{0x06, 0xC1, 0x2D, 0x0E, 0x9F}, "06 C1 2D 0E 9F "},
        {{0x70, 0x61, 0x62, 0x63, 0x64}, "70 61 62 63 64 "}, {{0x11, 0x22, 0x33, 0x44, 0x55}, "11 22 33 44 55 "},
    };
    for (const auto& [bytes, code] : cards) {
        PumpFor(300ms);
        for (const std::uint8_t byte : bytes) {
            const auto sent = std::chrono::steady_clock::now();
            line.Send({byte});
            PumpUntil([&] { return std::chrono::steady_clock::now() - sent >= std::chrono::microseconds(4167); });
        }
        EXPECT_TRUE(PumpUntil([&] { return Text(field) == code; })) << Text(field);
    }
}

TEST_F(Win32Windows, ShowsACodeThatCameThroughTheMappedPort)
{
    PtyLine line;
    const HWND main = ConnectedOnCom5(line);
    ASSERT_TRUE(Connected(main)) << Panel(main, ConnectionPanel);
    const HWND field = ::GetDlgItem(main, CardCodeFieldId);
    // The line rests before a code begins: a code is taken only from where one starts.
    PumpFor(300ms);
    line.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    EXPECT_TRUE(PumpUntil([&] { return Text(field) == "04 A1 3C 7F 22 "; })) << Text(field);
    PumpFor(300ms);
    line.Send({0x06, 0xC1, 0x2D, 0x0E, 0x9F});
    EXPECT_TRUE(PumpUntil([&] { return Text(field) == "06 C1 2D 0E 9F "; })) << Text(field);

    // Rozłącz keeps the last code.
    Command(main, ConnectCommand);
    EXPECT_EQ(Text(field), "06 C1 2D 0E 9F ");
}

TEST_F(Win32Windows, LetsGoOfAReaderThatVanishesAndDoesNotTakeItBackByItself)
{
    PtyLine line;
    const HWND main = OpenOnCom5(line);
    Command(main, ConnectCommand);
    ASSERT_EQ(Panel(main, ConnectionPanel), "Połączono");
    line.HangUp();
    EXPECT_TRUE(PumpUntil([&] { return Text(::GetDlgItem(main, ConnectCommand)) == "Połącz"; }));
    EXPECT_TRUE(MenuItemEnabled(main, SettingsCommand));
    line.Open();
    PumpFor(1500ms);
    EXPECT_EQ(Text(::GetDlgItem(main, ConnectCommand)), "Połącz") << "taken back by itself";
}

// Connected to a silent reader, once the desk awaits nothing: the window's wake-up is not set, and
// no timer of the window's runs (were it ever to use one, it would number them from 1), so only the
// port's own news can wake it. Whether that came to be.
bool WaitsWithoutATimer(const MainWindow& window)
{
    if (!PumpUntil([&] { return window.ShownDesk().Connected() && !window.ShownDesk().NextWake(); }))
        return false;
    if (window.AwaitsWakeUp())
        return false;
    bool timerRunning = false;
    for (UINT_PTR timer = 1; timer <= 16; ++timer)
        timerRunning = ::KillTimer(window.Handle(), timer) || timerRunning;
    return !timerRunning;
}

// The tests below run with the pseudo-terminal's line status answered, so that Wine's wait for
// the port's events works on it as on a real port (see tests/win32/CMakeLists.txt).
TEST_F(Win32Windows, ShowsBytesThatComeWhileItWaitsWithoutATimer)
{
    PtyLine line;
    const HWND main = OpenOnCom5(line);
    const HWND field = ::GetDlgItem(main, CardCodeFieldId);
    Command(main, ConnectCommand);
    ASSERT_EQ(Panel(main, ConnectionPanel), "Połączono");

    ASSERT_TRUE(WaitsWithoutATimer(*window));
    line.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    EXPECT_TRUE(PumpUntil([&] { return Text(field) == "04 A1 3C 7F 22 "; })) << Text(field);

    // In two pieces: the second follows as soon as the first was taken in, while the desk waits
    // with a timer for the rest that would end the burst, and must be taken in as it comes. A try
    // counts only where the desk cannot have seen the line rest between the pieces: from before the
    // first was sent until after the second was taken in, less than QuietGap passed. Held up longer
    // (a loaded machine), the desk rightly makes both pieces noise, and the next code is tried.
    // Taken in only at the timer, the second piece always comes too late, and no try counts.
    int counted = 0;
    for (std::uint8_t last = 0; last < 20 && counted == 0; ++last) {
        SCOPED_TRACE(::testing::Message() << "try " << int(last));
        ASSERT_TRUE(WaitsWithoutATimer(*window));
        static constexpr char Digits[] = "0123456789ABCDEF";
        const std::string code = std::string("06 C1 2D 0E ") + Digits[last >> 4] + Digits[last & 15] + ' ';
        const Desk::Clock::time_point firstSent = Desk::Clock::now();
        line.Send({0x06, 0xC1});
        ASSERT_TRUE(PumpUntil([&] { return window->ShownDesk().NextWake().has_value(); }));
        const Desk::Clock::time_point waitingFor = *window->ShownDesk().NextWake();
        line.Send({0x2D, 0x0E, last});
        ASSERT_TRUE(PumpUntil([&] { return Text(field) == code || window->ShownDesk().NextWake() != waitingFor; }));
        if (Desk::Clock::now() - firstSent < QuietGap) {
            ++counted;
            EXPECT_TRUE(PumpUntil([&] { return Text(field) == code; })) << Text(field);
        }
    }
    EXPECT_EQ(counted, 1) << "the second piece never came within a rest of the first";
    EXPECT_TRUE(WaitsWithoutATimer(*window));
}

TEST_F(Win32Windows, LetsGoAtOnceOfAReaderThatVanishesWhileItWaits)
{
    PtyLine line;
    const HWND main = OpenOnCom5(line);
    Command(main, ConnectCommand);
    ASSERT_TRUE(WaitsWithoutATimer(*window));
    line.HangUp();
    EXPECT_TRUE(PumpUntil([&] { return Panel(main, ConnectionPanel) == "Rozłączono"; }));
    EXPECT_FALSE(window->ShownDesk().Connected());
}

TEST_F(Win32Windows, RozlaczEndsThePortsWaitAndPolaczAtOnceWaitsAnew)
{
    PtyLine line;
    const HWND main = OpenOnCom5(line);
    const HWND field = ::GetDlgItem(main, CardCodeFieldId);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Command(main, ConnectCommand);
        ASSERT_EQ(Panel(main, ConnectionPanel), "Połączono");
        ASSERT_TRUE(WaitsWithoutATimer(*window));
        const HANDLE event = static_cast<HANDLE>(window->ShownDesk().WatchHandle());
        Command(main, ConnectCommand);
        ASSERT_EQ(Panel(main, ConnectionPanel), "Rozłączono");
        DWORD flags = 0;
        EXPECT_FALSE(::GetHandleInformation(event, &flags)) << "the port's event left open";
        // Whatever the closed port's wait left behind is handled, and changes nothing.
        PumpUntil([] { return true; });
        EXPECT_EQ(Panel(main, ConnectionPanel), "Rozłączono");
    }
    Command(main, ConnectCommand);
    ASSERT_TRUE(WaitsWithoutATimer(*window));
    line.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    EXPECT_TRUE(PumpUntil([&] { return Text(field) == "04 A1 3C 7F 22 "; })) << Text(field);
}

// On the bare pseudo-terminal Wine gives every wait for the port's events up at once: the window
// then looks each time the desk's watch resumes after its rest (Desk::WatchRest), and codes still
// come.
TEST_F(Win32Windows, ShowsCodesWhereWaitsAbort)
{
    PtyLine line;
    const HWND main = OpenOnCom5(line);
    const HWND field = ::GetDlgItem(main, CardCodeFieldId);
    Command(main, ConnectCommand);
    ASSERT_EQ(Panel(main, ConnectionPanel), "Połączono");
    PumpFor(300ms);
    line.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    EXPECT_TRUE(PumpUntil([&] { return Text(field) == "04 A1 3C 7F 22 "; })) << Text(field);
    line.HangUp();
    EXPECT_TRUE(PumpUntil([&] { return Panel(main, ConnectionPanel) == "Rozłączono"; }));
}

TEST_F(Win32Windows, TellsWhyAPortWillNotOpenInThePanelsTooltip)
{
    RememberPort("COM7");
    const HWND main = Open();
    EXPECT_EQ(PanelTip(main, ConnectionPanel), "");
    Command(main, ConnectCommand);
    EXPECT_EQ(Panel(main, ConnectionPanel), "Nie można otworzyć portu !");
    EXPECT_NE(PanelTip(main, ConnectionPanel).find("COM7"), std::string::npos) << PanelTip(main, ConnectionPanel);
    EXPECT_TRUE(shownBoxes.empty()) << "a port that won't open is told in the status bar, not a box";
}

// Opening is itself an act on what is opened: a named pipe's server sees its client connect, and a
// file is taken with share mode 0 from everyone else meanwhile. What cannot be a serial port is
// refused by its name before anything is opened; COM5, a port, still connects.
TEST_F(Win32Windows, OpensNothingButAPortWhenConnecting)
{
    PtyLine line;
    line.Open();

    // Held by the test with share mode 0: an open by the program would be refused as "busy".
    const fs::path file = folder / L"not-a-port.txt";
    std::ofstream(file) << "not a port\n";
    const UniqueHandle heldFile(
        ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(heldFile.Valid()) << ::GetLastError();

    const std::wstring pipeName = L"\\\\.\\pipe\\vorlin-test";
    const UniqueHandle pipe(::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                               PIPE_TYPE_BYTE, 1, 64, 64, 0, nullptr));
    ASSERT_TRUE(pipe.Valid()) << ::GetLastError();
    const UniqueHandle connected(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    OVERLAPPED waitForClient{};
    waitForClient.hEvent = connected.Get();
    // Nothing below may end the test early: the wait for a client, on this frame, is ended last.
    ASSERT_FALSE(::ConnectNamedPipe(pipe.Get(), &waitForClient));
    ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));

    struct Case {
        std::string port;
        const char* status;
        std::string reason;
    };
    const Case cases[] = {
        {Narrow(pipeName), "Nie można otworzyć portu !", Narrow(pipeName) + " nie jest portem szeregowym"},
        {Narrow(file.wstring()), "Nie można otworzyć portu !",
         Narrow(file.wstring()) + " nie jest portem szeregowym"},
        {"COM5", "Połączono", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        RememberPort(c.port);
        const HWND main = Open();
        Command(main, ConnectCommand);
        EXPECT_EQ(Panel(main, ConnectionPanel), c.status);
        EXPECT_EQ(PanelTip(main, ConnectionPanel), c.reason);
        // The open has returned by now; a client that connected has been seen by the server.
        EXPECT_EQ(::WaitForSingleObject(connected.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
            << "the pipe's server saw a client connect";
        window.reset();
    }
    ::CancelIo(pipe.Get());
    DWORD ignored = 0;
    ::GetOverlappedResult(pipe.Get(), &waitForClient, &ignored, TRUE);
}

TEST_F(Win32Windows, ALongPortNameNeverHidesTheStatus)
{
    const std::string longName = "\\\\.\\CZYTNIK-" + std::string(60, 'X') + "-7";
    RememberPort(longName);
    const HWND main = Open();
    Command(main, ConnectCommand);
    EXPECT_EQ(Panel(main, ConnectionPanel), "Nie można otworzyć portu !");
    int edges[2]{};
    ::SendMessageW(::GetDlgItem(main, StatusBarId), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges));
    EXPECT_EQ(edges[0], 50) << "the port's panel grew";
    EXPECT_EQ(PanelTip(main, PortPanel), longName);

    // The panel shows the name's two ends around "…", as much as fits, at 96 and 144 dpi.
    const HWND bar = ::GetDlgItem(main, StatusBarId);
    for (const UINT dpi : {96u, 144u}) {
        SCOPED_TRACE(dpi);
        if (dpi != 96) {
            RECT suggested{};
            ::GetWindowRect(main, &suggested);
            ::SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        }
        const std::string shown = Panel(main, PortPanel);
        const std::size_t cut = shown.find("…");
        ASSERT_NE(cut, std::string::npos) << shown;
        const std::string head = shown.substr(0, cut);
        const std::string tail = shown.substr(cut + std::string("…").size());
        EXPECT_GE(tail.size(), 1u) << shown;
        EXPECT_EQ(longName.substr(0, head.size()), head) << shown;
        EXPECT_EQ(longName.substr(longName.size() - tail.size()), tail) << shown;
        EXPECT_TRUE(head.size() == tail.size() || head.size() == tail.size() + 1) << shown;
        RECT panel{};
        ::SendMessageW(bar, SB_GETRECT, PortPanel, reinterpret_cast<LPARAM>(&panel));
        const HDC context = ::GetDC(bar);
        const HGDIOBJ before =
            ::SelectObject(context, reinterpret_cast<HFONT>(::SendMessageW(bar, WM_GETFONT, 0, 0)));
        SIZE size{};
        const std::wstring wide = Widen(shown);
        ::GetTextExtentPoint32W(context, wide.c_str(), static_cast<int>(wide.size()), &size);
        ::SelectObject(context, before);
        ::ReleaseDC(bar, context);
        EXPECT_LT(size.cx, panel.right - panel.left) << shown;
    }
    EXPECT_EQ(PanelTip(main, PortPanel), longName);
}

// A text is shortened to what fits, its ends kept around "…", never splitting a pair of UTF-16
// surrogates, and keeping more of itself the more room it has.
TEST(ElideInTheMiddle, KeepsTheEndsOfWhatFits)
{
    const HDC context = ::CreateCompatibleDC(nullptr);
    const UniqueFont font = MakeWindowFont(96);
    const HGDIOBJ before = ::SelectObject(context, font.Get());
    const auto width = [context](const std::wstring& text) {
        SIZE size{};
        ::GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    struct Case {
        std::wstring text;
        int room;
        std::wstring shown;
    };
    const Case cases[] = {
        {L"COM5", width(L"COM5"), L"COM5"},
        {L"", 0, L""},
        {L"ABCDEFGHIJ", width(L"ABC…HIJ"), L"ABC…HIJ"},
        {L"ABCDEFGHIJ", width(L"ABC…HIJ") - 1, L"ABC…IJ"},
        {L"COM5", 0, L"…"},
        {L"COM5", -5, L"…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text) + " in " + std::to_string(c.room));
        EXPECT_EQ(Narrow(ElideInTheMiddle(context, c.text, c.room)), Narrow(c.shown));
    }

    const std::wstring names[] = {L"\\\\.\\CZYTNIK-KARTOWY-PRZY-WEJŚCIU-GŁÓWNYM-7",
                                  L"A\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600Z"};
    for (const std::wstring& name : names) {
        std::size_t keptBefore = 0;
        for (int room = 0; room <= width(name); ++room) {
            SCOPED_TRACE(Narrow(name) + " in " + std::to_string(room));
            const std::wstring shown = ElideInTheMiddle(context, name, room);
            if (shown == name)
                continue;
            const std::size_t cut = shown.find(L'…');
            ASSERT_NE(cut, std::wstring::npos);
            const std::size_t tail = shown.size() - cut - 1;
            EXPECT_EQ(shown.substr(0, cut), name.substr(0, cut));
            EXPECT_EQ(shown.substr(cut + 1), name.substr(name.size() - tail));
            if (shown != L"…") {
                EXPECT_LE(width(shown), room);
            }
            for (std::size_t i = 0; i < shown.size(); ++i) {
                if (IS_HIGH_SURROGATE(shown[i])) {
                    EXPECT_TRUE(i + 1 < shown.size() && IS_LOW_SURROGATE(shown[i + 1])) << i;
                }
                if (IS_LOW_SURROGATE(shown[i])) {
                    EXPECT_TRUE(i > 0 && IS_HIGH_SURROGATE(shown[i - 1])) << i;
                }
            }
            EXPECT_GE(shown.size(), keptBefore) << "less kept with more room";
            keptBefore = shown.size();
        }
    }
    ::SelectObject(context, before);
    ::DeleteDC(context);
}

// The code field is read only, yet what it shows can be selected and copied.
TEST_F(Win32Windows, TheCodeFieldTakesNoTypingButGivesItsCodeAway)
{
    const HWND main = Open();
    const HWND field = ::GetDlgItem(main, CardCodeFieldId);
    for (const UINT message : {WM_CHAR, WM_PASTE, WM_CUT, WM_CLEAR}) {
        if (message == WM_CHAR)
            ::SendMessageW(field, WM_CHAR, L'x', 0);
        else
            ::SendMessageW(field, message, 0, 0);
        ::SendMessageW(field, WM_KEYDOWN, VK_DELETE, 0);
        EXPECT_EQ(Text(field), "00 00 00 00 00") << message;
    }
    // Focused, the field shows no caret: nothing can be inserted there.
    ::SetFocus(main);
    ASSERT_EQ(::GetFocus(), field);
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    ASSERT_TRUE(::GetGUIThreadInfo(::GetCurrentThreadId(), &thread));
    EXPECT_EQ(thread.hwndCaret, nullptr);

    ::SendMessageW(field, EM_SETSEL, 0, -1);
    ASSERT_TRUE(::OpenClipboard(main));
    ::EmptyClipboard();
    ::CloseClipboard();
    ::SendMessageW(field, WM_COPY, 0, 0);
    ASSERT_TRUE(::OpenClipboard(main));
    const HANDLE copied = ::GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(static_cast<const wchar_t*>(::GlobalLock(copied)), L"00 00 00 00 00");
    ::GlobalUnlock(copied);
    ::CloseClipboard();
}

// The code field's colours as the main window gives them for drawing it: background, text.
std::pair<COLORREF, COLORREF> CodeFieldColours(HWND main)
{
    const HWND field = ::GetDlgItem(main, CardCodeFieldId);
    const HDC context = ::CreateCompatibleDC(nullptr);
    const auto brush = reinterpret_cast<HBRUSH>(
        ::SendMessageW(main, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(context), reinterpret_cast<LPARAM>(field)));
    const std::pair colours{::GetBkColor(context), ::GetTextColor(context)};
    ::DeleteDC(context);
    LOGBRUSH filling{};
    ::GetObjectW(brush, sizeof filling, &filling);
    EXPECT_EQ(filling.lbColor, colours.first) << "the field is filled as its text's background";
    return colours;
}

// The backgrounds the code field was painted on, one entry for each change.
std::vector<COLORREF> paintedBackgrounds;

LRESULT CALLBACK RecordingPaints(HWND field, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_PAINT) {
        const COLORREF background = CodeFieldColours(::GetParent(field)).first;
        if (paintedBackgrounds.empty() || paintedBackgrounds.back() != background)
            paintedBackgrounds.push_back(background);
    }
    return ::DefSubclassProc(field, message, wParam, lParam);
}

// A card laid again shows the code already there: each read, that one too, marks the field for a
// moment (the code staying red on it), and the status panel's tooltip has the time of the last.
TEST_F(Win32Windows, EachReadMarksTheCodeFieldForAMomentTheSameCodeAgainToo)
{
    PtyLine line;
    const HWND main = OpenOnCom5(line);
    const HWND field = ::GetDlgItem(main, CardCodeFieldId);
    const COLORREF background = ::GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(CodeFieldColours(main), std::pair(background, RGB(255, 0, 0)));
    EXPECT_EQ(ToolText(TooltipOf(main), main, reinterpret_cast<UINT_PTR>(field)), "") << "nothing for the placeholder";
    paintedBackgrounds.clear();
    ::SetWindowSubclass(field, RecordingPaints, 0, 0);
    Command(main, ConnectCommand);
    ASSERT_TRUE(WaitsWithoutATimer(*window));
    EXPECT_EQ(PanelTip(main, ConnectionPanel), "") << "nothing read yet";

    for (int read = 1; read <= 2; ++read) {
        line.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
        ASSERT_TRUE(PumpUntil([&] { return window->ShownDesk().View().codeReads == read; }));
        EXPECT_EQ(Text(field), "04 A1 3C 7F 22 ");
        // The mark's end is the one wake-up left; then no timer runs.
        EXPECT_TRUE(WaitsWithoutATimer(*window));
        EXPECT_EQ(CodeFieldColours(main), std::pair(background, RGB(255, 0, 0)));
        PumpFor(50ms);
    }
    ::RemoveWindowSubclass(field, RecordingPaints, 0);
    // Painted marked and then plain at each read, after whatever paints came before the first.
    if (!paintedBackgrounds.empty() && paintedBackgrounds.front() == background)
        paintedBackgrounds.erase(paintedBackgrounds.begin());
    ASSERT_EQ(paintedBackgrounds.size(), 4u);
    for (std::size_t i = 0; i < paintedBackgrounds.size(); ++i)
        EXPECT_EQ(paintedBackgrounds[i] == background, i % 2 == 1) << i;
    EXPECT_TRUE(std::regex_match(PanelTip(main, ConnectionPanel), std::regex("Ostatni kod: \\d\\d:\\d\\d:\\d\\d")))
        << PanelTip(main, ConnectionPanel);
    EXPECT_EQ(ToolText(TooltipOf(main), main, reinterpret_cast<UINT_PTR>(field)),
              "Dziesiętnie: 2705096482\n26 bitów: 060,32546");
}

std::wstring ClipboardText(HWND owner)
{
    if (!::OpenClipboard(owner))
        return L"(clipboard not opened)";
    const HANDLE copied = ::GetClipboardData(CF_UNICODETEXT);
    std::wstring text = copied == nullptr ? L"(nothing)" : static_cast<const wchar_t*>(::GlobalLock(copied));
    if (copied != nullptr)
        ::GlobalUnlock(copied);
    ::CloseClipboard();
    return text;
}

void EmptyTheClipboard(HWND owner)
{
    ASSERT_TRUE(::OpenClipboard(owner));
    ::EmptyClipboard();
    ::CloseClipboard();
}

// The context menu while it is open: its items' captions (empty for a separator) and whether each
// is enabled; and how many items up from the bottom the user then picks (none: Escape).
struct OpenMenu {
    std::vector<std::pair<std::string, bool>> items;
    int pickFromTheBottom = 0;
};
OpenMenu openMenu;

void CALLBACK ReadAndPickFromTheMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    const HWND popup = ::FindWindowW(L"#32768", nullptr);
    if (popup == nullptr || !::IsWindowVisible(popup))
        return;
    ::KillTimer(nullptr, timer);
    const auto menu = reinterpret_cast<HMENU>(::SendMessageW(popup, MN_GETHMENU, 0, 0));
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        wchar_t caption[128]{};
        ::GetMenuStringW(menu, static_cast<UINT>(i), caption, 128, MF_BYPOSITION);
        const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        openMenu.items.emplace_back(Narrow(caption), (state & (MF_GRAYED | MF_DISABLED)) == 0);
    }
    for (int i = 0; i < openMenu.pickFromTheBottom; ++i)
        ::PostMessageW(popup, WM_KEYDOWN, VK_UP, 0);
    ::PostMessageW(popup, WM_KEYDOWN, openMenu.pickFromTheBottom > 0 ? VK_RETURN : VK_ESCAPE, 0);
}

// Opens the code field's context menu from the keyboard, reads it and picks an item.
OpenMenu UseTheContextMenu(HWND field, int pickFromTheBottom)
{
    openMenu = {.items = {}, .pickFromTheBottom = pickFromTheBottom};
    ::SetTimer(nullptr, 0, 20, ReadAndPickFromTheMenu);
    ::SendMessageW(field, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(field), -1);
    return openMenu;
}

// The code is taken whole without aiming: Ctrl+C with nothing selected, a double-click on one of its
// bytes, and the context menu's copies of the numbers printed on the card, after the field's own
// items.
TEST_F(Win32Windows, TheCodeFieldGivesTheWholeCodeAndItsPrintedNumbers)
{
    PtyLine line;
    const HWND main = OpenOnCom5(line);
    const HWND field = ::GetDlgItem(main, CardCodeFieldId);
    const std::vector<std::pair<std::string, bool>> standardItems = {
        {"&Cofnij", false}, {"", false}, {"Wy&tnij", false}, {"&Kopiuj", false},
        {"&Wklej", false},  {"&Usuń", false}, {"", false}, {"Zaznacz &wszystko", true}};
    ::SendMessageW(field, EM_SETSEL, 0, 0);
    EXPECT_EQ(UseTheContextMenu(field, 0).items, standardItems) << "the placeholder's menu is the field's own";

    Command(main, ConnectCommand);
    PumpFor(300ms);
    line.Send({0x04, 0xA1, 0x3C, 0x7F, 0x22});
    ASSERT_TRUE(PumpUntil([&] { return Text(field) == "04 A1 3C 7F 22 "; }));

    // Ctrl+C, as the keyboard's translation brings it to the field.
    ::SendMessageW(field, EM_SETSEL, 0, 0);
    EmptyTheClipboard(main);
    ::SendMessageW(field, WM_CHAR, 0x03, 0);
    EXPECT_EQ(ClipboardText(main), L"04 A1 3C 7F 22");
    ::SendMessageW(field, EM_SETSEL, 3, 5);
    ::SendMessageW(field, WM_CHAR, 0x03, 0);
    EXPECT_EQ(ClipboardText(main), L"A1") << "a selection is copied as it is";

    ::SendMessageW(field, EM_SETSEL, 0, 0);
    RECT place{};
    ::GetClientRect(field, &place);
    ::SendMessageW(field, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(place.right / 3, place.bottom / 2));
    DWORD start = 99;
    DWORD end = 99;
    ::SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(std::pair(start, end), std::pair(DWORD{0}, DWORD{14}));

    ::SendMessageW(field, EM_SETSEL, 0, 0);
    std::vector<std::pair<std::string, bool>> items = standardItems;
    items.insert(items.end(), {{"", false},
                               {"Kopiuj jako dziesiętny (2705096482)", true},
                               {"Kopiuj jako 26 bitów (060,32546)", true}});
    EXPECT_EQ(UseTheContextMenu(field, 2).items, items);
    EXPECT_EQ(ClipboardText(main), L"2705096482");
    EXPECT_EQ(UseTheContextMenu(field, 1).items, items);
    EXPECT_EQ(ClipboardText(main), L"060,32546");
}

TEST_F(Win32Windows, TheConnectButtonTakesNoFocus)
{
    RememberPort("COM7");
    const HWND main = Open();
    const HWND button = ::GetDlgItem(main, ConnectCommand);
    ::SetFocus(main);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(main, CardCodeFieldId));
    ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_NE(::GetFocus(), button);
    ::SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_NE(::GetFocus(), button);
    EXPECT_EQ(Panel(main, ConnectionPanel), "Nie można otworzyć portu !") << "the click was lost";

    // A press let go outside the button is no click.
    ::SendMessageW(main, WM_COMMAND, 0, 0);
    ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(-50, -50));
    EXPECT_EQ(shownBoxes.size(), 0u);
}

// F10, pressed in the focused code field, opens the menu bar as in every Windows program.
TEST_F(Win32Windows, F10OpensTheMenu)
{
    const HWND main = Open();
    ::SetFocus(main);
    const HWND field = ::GetDlgItem(main, CardCodeFieldId);
    ASSERT_EQ(::GetFocus(), field);
    static bool inMenu;
    inMenu = false;
    // The menu runs a loop of its own; a timer looks from inside it and ends it.
    const UINT_PTR look = ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        if (::GetGUIThreadInfo(::GetCurrentThreadId(), &thread) && (thread.flags & GUI_INMENUMODE) != 0) {
            inMenu = true;
            ::EndMenu();
        }
    });
    ::SendMessageW(field, WM_SYSKEYDOWN, VK_F10, 0);
    ::SendMessageW(field, WM_SYSKEYUP, VK_F10, 0xC0000000);
    PumpFor(200ms);
    ::KillTimer(nullptr, look);
    EXPECT_TRUE(inMenu);
}

TEST_F(Win32Windows, TheDialogOffersTheRegisteredPortsAndTheCurrentName)
{
    RememberPort("COM7");
    const HWND main = Open();
    std::vector<std::vector<std::string>> lists;
    for (int show = 0; show < 2; ++show) {
        WhenTheDialogIsOpen([&](HWND dialog) {
            EXPECT_EQ(Text(dialog), "Konfiguracja");
            EXPECT_EQ(Text(::GetDlgItem(dialog, DeviceGroupId)), "Urządzenie:");
            // Shown as "Port:", with P underlined while Alt is held.
            EXPECT_EQ(Text(::GetDlgItem(dialog, PortLabelId)), "&Port:");
            EXPECT_EQ(Text(::GetDlgItem(dialog, IDOK)), "OK");
            EXPECT_EQ(Text(::GetDlgItem(dialog, IDCANCEL)), "Anuluj");
            EXPECT_FALSE(::GetWindowLongPtrW(dialog, GWL_STYLE) & WS_SYSMENU) << "title-bar buttons";
            RECT client{};
            ::GetClientRect(dialog, &client);
            EXPECT_EQ(client.right, 129);
            EXPECT_EQ(client.bottom, 97);
            EXPECT_FALSE(::IsWindowEnabled(main)) << "the dialog is not modal";
            EXPECT_NE(::GetWindowLongPtrW(dialog, DWLP_DLGPROC), 0) << "not run by the dialog manager";
            const HWND combo = ::GetDlgItem(dialog, PortComboId);
            EXPECT_EQ(Text(combo), "COM7");
            lists.push_back(ListEntries(combo));
            // Changed, then Anuluj: nothing is taken.
            ::SetWindowTextW(combo, L"COM9");
            Command(dialog, IDCANCEL);
        });
        Command(main, SettingsCommand);
        EXPECT_TRUE(::IsWindowEnabled(main));
    }
    ASSERT_EQ(lists.size(), 2u);
    // Wine registers the host's first serial port as COM1, and the ports it maps.
    EXPECT_EQ(lists[0], (std::vector<std::string>{"COM1", "COM5", "COM15"}));
    EXPECT_EQ(lists[1], lists[0]) << "a second show doubled the list";
    EXPECT_EQ(Panel(main, PortPanel), "COM7");
    EXPECT_FALSE(fs::exists(settingsFile) && ReadBytes(settingsFile).find("COM9") != std::string::npos);
}

// Devices as SetupAPI might list them: an adapter with the name Windows shows for it, a port whose
// device has no such name, and two devices that both claim COM9 (which one COM9 is cannot be told).
const std::vector<WindowsSerialDevice> MadeUpDevices = {
    {"USB\\VID_1A86&PID_7523\\5&1A2B3C4&0&2", "COM5", "USB-SERIAL CH340 (COM5)"},
    {"ACPI\\PNP0501\\0", "COM3", ""},
    {"FTDIBUS\\VID_0403+PID_6001+A600XYZA\\0000", "COM9", "USB Serial Port (COM9)"},
    {"FTDIBUS\\VID_0403+PID_6001+A600XYZB\\0000", "COM9", "USB Serial Port (COM9)"},
};

PortSettingsDialog::ListPorts MadeUpPorts()
{
    return [] {
        return Result<std::vector<ListedPort>>(
            std::vector<ListedPort>{{"COM1", "COM1"}, {"COM3", "COM3"}, {"COM5", "COM5"}});
    };
}

// The field's tooltip is the name Windows shows for the device behind the port in the field, as the
// dialog opens, as a name is typed and as one is picked from the list; nothing when none is known.
TEST_F(Win32Windows, TheFieldsTooltipNamesTheDeviceBehindThePortInIt)
{
    const HWND main = Open();
    PortSettingsDialog dialog(
        main, [](const std::string&) { return Result<void>(); }, MadeUpPorts(),
        [] { return Result<std::vector<WindowsSerialDevice>>(MadeUpDevices); });
    struct Typed {
        const wchar_t* name;
        const char* tip;
    };
    const Typed typed[] = {
        {L"COM3", ""},
        {L"COM5", "USB-SERIAL CH340 (COM5)"},
        {L"COM7", ""},
        // The name as Windows compares port names.
        {L"com5", "USB-SERIAL CH340 (COM5)"},
        {L"\\\\.\\COM5", "USB-SERIAL CH340 (COM5)"},
        {L"COM9", ""},
        {L"COM55", ""},
        {L"", ""},
    };
    // Picked with the arrow keys from the list (COM1, COM3, COM5), none picked at first.
    struct Picked {
        UINT key;
        const char* entry;
        const char* tip;
    };
    const Picked picks[] = {
        {VK_DOWN, "COM1", ""},
        {VK_DOWN, "COM3", ""},
        {VK_DOWN, "COM5", "USB-SERIAL CH340 (COM5)"},
        {VK_UP, "COM3", ""},
    };
    bool ran = false;
    WhenTheDialogIsOpen([&](HWND shown) {
        ran = true;
        const HWND combo = ::GetDlgItem(shown, PortComboId);
        EXPECT_EQ(FieldTip(shown), "USB-SERIAL CH340 (COM5)") << "as the dialog opens";
        for (const Typed& each : typed) {
            TypeInto(combo, each.name);
            ASSERT_EQ(Text(combo), Narrow(each.name));
            EXPECT_EQ(FieldTip(shown), each.tip) << "typed " << Narrow(each.name);
        }
        for (const Picked& each : picks) {
            ::SendMessageW(EditOf(combo), WM_KEYDOWN, each.key, 1);
            ASSERT_EQ(Text(combo), each.entry);
            EXPECT_EQ(FieldTip(shown), each.tip) << "picked " << each.entry;
        }
        Command(shown, IDCANCEL);
    });
    EXPECT_TRUE(dialog.ChoosePort("COM5"));
    EXPECT_TRUE(ran);
}

// The devices are listed at each show; when they cannot be listed, no name is shown, not even one
// listed before (the port may have been given to another device since). Wine lists no devices.
TEST_F(Win32Windows, TheFieldHasNoTooltipWhenNoDeviceIsKnown)
{
    RememberPort("COM5");
    const HWND main = Open();
    const std::optional<std::vector<WindowsSerialDevice>> lists[] = {
        MadeUpDevices,
        std::nullopt,
        std::vector<WindowsSerialDevice>{},
    };
    std::size_t listed = 0;
    // Nothing stands for a list that cannot be read.
    PortSettingsDialog dialog(
        main, [](const std::string&) { return Result<void>(); }, MadeUpPorts(),
        [&]() -> Result<std::vector<WindowsSerialDevice>> {
            const std::optional<std::vector<WindowsSerialDevice>>& list = lists[listed++];
            if (!list)
                return Failure(SystemError(ERROR_ACCESS_DENIED));
            return *list;
        });
    std::vector<std::string> tips;
    for (std::size_t show = 0; show < std::size(lists); ++show) {
        WhenTheDialogIsOpen([&](HWND shown) {
            tips.push_back(FieldTip(shown));
            Command(shown, IDCANCEL);
        });
        EXPECT_TRUE(dialog.ChoosePort("COM5"));
    }
    EXPECT_EQ(tips, (std::vector<std::string>{"USB-SERIAL CH340 (COM5)", "", ""}));
    EXPECT_EQ(listed, std::size(lists));

    // The program's own dialog, with the system's list.
    std::string systemTip = "(not shown)";
    WhenTheDialogIsOpen([&](HWND shown) {
        systemTip = FieldTip(shown);
        Command(shown, IDCANCEL);
    });
    Command(main, SettingsCommand);
    EXPECT_EQ(systemTip, "");
}

// The dialog manager moves the focus: Tab and Shift+Tab through the field and the buttons from left
// to right, Alt+P back to the field. The field has it, its whole text selected, when the dialog
// opens; OK is the default button.
TEST_F(Win32Windows, TheKeyboardMovesThroughTheDialogInTheFormsOrder)
{
    RememberPort("COM7");
    const HWND main = Open();
    const std::pair<Key, int> presses[] = {
        {Tab, IDCANCEL},         {Tab, IDOK},     {Tab, PortComboId},  {ShiftTab, IDOK}, {ShiftTab, IDCANCEL},
        {ShiftTab, PortComboId}, {Tab, IDCANCEL}, {AltP, PortComboId},
    };
    std::vector<std::function<void(HWND)>> steps;
    steps.push_back([&](HWND dialog) {
        EXPECT_EQ(FocusedControl(dialog), PortComboId) << "the focus as the dialog opens";
        const auto selection = ::SendMessageW(::GetDlgItem(dialog, PortComboId), CB_GETEDITSEL, 0, 0);
        EXPECT_EQ(LOWORD(selection), 0);
        EXPECT_EQ(HIWORD(selection), 4) << "the name is not selected whole";
        EXPECT_EQ(::SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
        EXPECT_EQ(::GetWindowLongPtrW(::GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
        Press(presses[0].first);
    });
    for (std::size_t i = 0; i < std::size(presses); ++i) {
        steps.push_back([&, i](HWND dialog) {
            EXPECT_EQ(FocusedControl(dialog), presses[i].second)
                << "after press " << i << ": " << presses[i].first.name;
            if (i + 1 < std::size(presses))
                Press(presses[i + 1].first);
            else
                Command(dialog, IDCANCEL);
        });
    }
    const std::size_t count = steps.size();
    InTheDialog(std::move(steps));
    Command(main, SettingsCommand);
    EXPECT_EQ(stepsRun, static_cast<int>(count));
}

// Enter is OK, the default button, unless a button has the focus: then it is that button. Escape
// and Alt+F4 are Anuluj. The main window has the focus back once the dialog has closed.
TEST_F(Win32Windows, EnterEscapeAndAltF4CloseTheDialogAsItsButtons)
{
    struct Case {
        std::vector<Key> keys;
        bool taken;
    };
    const Case cases[] = {
        {{Enter}, true},       {{Escape}, false},         {{AltF4}, false},
        {{Tab, Enter}, false}, {{Tab, Tab, Enter}, true}, {{Tab, Tab, Escape}, false},
    };
    for (const Case& c : cases) {
        std::string keys;
        for (const Key& key : c.keys)
            keys += std::string(key.name) + " ";
        SCOPED_TRACE(keys);
        RememberPort("COM7");
        const HWND main = Open();
        ::SetFocus(main);
        std::vector<std::function<void(HWND)>> steps;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            steps.push_back([&c, i](HWND dialog) {
                if (i == 0)
                    ::SetWindowTextW(::GetDlgItem(dialog, PortComboId), L"COM9");
                Press(c.keys[i]);
            });
        }
        // Still open after the last key: closed, and said so.
        steps.push_back([](HWND dialog) {
            ADD_FAILURE() << "the keys left the dialog open";
            Command(dialog, IDCANCEL);
        });
        InTheDialog(std::move(steps));
        Command(main, SettingsCommand);
        EXPECT_EQ(stepsRun, static_cast<int>(c.keys.size()));
        EXPECT_EQ(Panel(main, PortPanel), c.taken ? "COM9" : "COM7");
        EXPECT_EQ(ReadBytes(settingsFile),
                  std::string("[CONFIG]\r\nCOMPORT=") + (c.taken ? "COM9" : "COM7") + "\r\n");
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(main, CardCodeFieldId));
        window.reset();
    }
}

// The dialog places its controls itself, in pixels at its dpi, in the form's font made for that
// dpi, also after a move to a monitor of another dpi.
TEST_F(Win32Windows, TheDialogIsLaidOutAtItsPixelsAndScalesWithTheDpi)
{
    const HWND main = Open();
    const Place places[] = {
        {DeviceGroupId, {0, 0, 129, 73}},
        {PortComboId, {40, 16, 118, 37}},
        {IDCANCEL, {0, 72, 65, 97}},
        {IDOK, {64, 72, 129, 97}},
    };
    const auto check = [&](HWND dialog, UINT dpi) {
        SCOPED_TRACE(dpi);
        const auto scaled = [dpi](LONG pixels) { return Scaled(pixels, dpi); };
        ExpectLaidOutAt(dialog, dpi, {129, 97}, places, PortComboId);  // a combo box's height is its own
        for (const int id : {int{PortLabelId}, int{PortComboId}, IDOK, IDCANCEL, int{DeviceGroupId}}) {
            LOGFONTW font{};
            ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(::GetDlgItem(dialog, id), WM_GETFONT, 0, 0)),
                         sizeof font, &font);
            EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif") << id;
            EXPECT_EQ(font.lfHeight, -scaled(11)) << id;
            EXPECT_EQ(font.lfCharSet, EASTEUROPE_CHARSET) << id;
        }
    };
    InTheDialog({
        [&](HWND dialog) {
            check(dialog, 96);
            RECT suggested{};
            ::GetWindowRect(dialog, &suggested);
            ::SendMessageW(dialog, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
            check(dialog, 144);
            Command(dialog, IDCANCEL);
        },
    });
    Command(main, SettingsCommand);
    EXPECT_EQ(stepsRun, 1);
}

// A Połącz sent while Konfiguracja is open (by another program: the window itself takes no input
// then) does nothing, so OK never changes the port under an open line.
TEST_F(Win32Windows, ConnectDoesNothingWhileTheDialogIsOpen)
{
    PtyLine line;
    const HWND main = OpenOnCom5(line);
    InTheDialog({
        [&](HWND dialog) {
            Command(main, ConnectCommand);
            EXPECT_EQ(Panel(main, ConnectionPanel), "");
            ::SetWindowTextW(::GetDlgItem(dialog, PortComboId), L"COM15");
            Command(dialog, IDOK);
        },
        [](HWND dialog) {
            ADD_FAILURE() << "OK left the dialog open";
            Command(dialog, IDCANCEL);
        },
    });
    Command(main, SettingsCommand);
    EXPECT_EQ(stepsRun, 1);
    EXPECT_TRUE(shownBoxes.empty());
    EXPECT_EQ(Panel(main, PortPanel), "COM15");
    EXPECT_EQ(Panel(main, ConnectionPanel), "");
    EXPECT_EQ(Text(::GetDlgItem(main, ConnectCommand)), "Połącz");
}

// Whatever opens the dialog, the desk takes no new port while connected: the error box says why,
// over the dialog, which stays open; the port and the connection stay.
TEST_F(Win32Windows, OkWhileConnectedIsRefusedAndSaysWhy)
{
    PtyLine line;
    const HWND main = OpenOnCom5(line);
    Command(main, ConnectCommand);
    ASSERT_EQ(Panel(main, ConnectionPanel), "Połączono");
    bool stayedOpen = false;
    InTheDialog({
        [&](HWND dialog) {
            ::SetWindowTextW(::GetDlgItem(dialog, PortComboId), L"COM15");
            Command(dialog, IDOK);
        },
        [&](HWND dialog) {
            stayedOpen = true;
            Command(dialog, IDCANCEL);
        },
    });
    EXPECT_TRUE(window->SettingsDialog().ChoosePort(window->ShownDesk().PortName()));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(
        Narrow(shownBoxes[0].text),
        "Nie można zmienić portu podczas połączenia.\n\nPort COM5 jest otwarty; najpierw naciśnij Rozłącz.");
    EXPECT_EQ(Panel(main, PortPanel), "COM5");
    EXPECT_EQ(Panel(main, ConnectionPanel), "Połączono");
    EXPECT_EQ(ReadBytes(settingsFile), "[CONFIG]\r\nCOMPORT=COM5\r\n");
}

TEST_F(Win32Windows, OkTakesAndRemembersTheNameEvenAnEmptyOne)
{
    const HWND main = Open();
    for (const std::string port : {"COM7", ""}) {
        SCOPED_TRACE(port);
        WhenTheDialogIsOpen([&](HWND dialog) {
            ::SetWindowTextW(::GetDlgItem(dialog, PortComboId), Widen(port).c_str());
            Command(dialog, IDOK);
        });
        Command(main, SettingsCommand);
        EXPECT_EQ(Panel(main, PortPanel), port);
        EXPECT_NE(ReadBytes(settingsFile).find("COMPORT=" + port + "\r\n"), std::string::npos)
            << ReadBytes(settingsFile);
    }
    Command(main, ConnectCommand);
    EXPECT_EQ(Panel(main, ConnectionPanel), "Nie można otworzyć portu !");
}

TEST_F(Win32Windows, AFailedSaveIsShownAndTheDialogStaysOpen)
{
    RememberPort("COM3");
    ASSERT_TRUE(::SetFileAttributesW(settingsFile.c_str(), FILE_ATTRIBUTE_READONLY));
    const HWND main = Open();
    HWND shownDialog = nullptr;
    bool stayedOpen = false;
    // The left panel names the port in use at every moment: the new one from OK on, while the
    // dialog stays open too.
    std::string panelWhileOpen;
    std::string panelTipWhileOpen;
    WhenTheDialogIsOpen([&](HWND dialog) {
        shownDialog = dialog;
        ::SetWindowTextW(::GetDlgItem(dialog, PortComboId), L"COM7");
        Command(dialog, IDOK);
        // Once the box has been shown, the dialog is still there for another try, or Anuluj.
        WhenTheDialogIsOpen([&](HWND stillOpen) {
            stayedOpen = true;
            panelWhileOpen = Panel(main, PortPanel);
            panelTipWhileOpen = PanelTip(main, PortPanel);
            Command(stillOpen, IDCANCEL);
        });
    });
    Command(main, SettingsCommand);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(panelWhileOpen, "COM7");
    EXPECT_EQ(panelTipWhileOpen, "COM7");
    ASSERT_EQ(shownBoxes.size(), 1u);
    const ShownBox& box = shownBoxes[0];
    EXPECT_EQ(Narrow(box.caption), "Vorlin Desktop");
    EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(box.owner, shownDialog);
    EXPECT_EQ(Narrow(box.text), "Unable to write to " + Narrow(settingsFile.wstring()) + ".\n\nThe file is read-only.");
    // The name is in use all the same, as the box's message says it could not be remembered.
    EXPECT_EQ(Panel(main, PortPanel), "COM7");
    EXPECT_EQ(ReadBytes(settingsFile), "[CONFIG]\r\nCOMPORT=COM3\r\n");
}

// The dialog hands on a name as the next start will read it: without the blanks around it, and no
// longer than a read gives back.
TEST_F(Win32Windows, OkDropsBlanksAroundTheNameAndRefusesOneTooLongToReadBack)
{
    RememberPort("COM3");
    const HWND main = Open();
    WhenTheDialogIsOpen([&](HWND dialog) {
        ::SetWindowTextW(::GetDlgItem(dialog, PortComboId), L"  COM7\t ");
        Command(dialog, IDOK);
    });
    Command(main, SettingsCommand);
    EXPECT_EQ(Panel(main, PortPanel), "COM7");
    EXPECT_EQ(ReadBytes(settingsFile), "[CONFIG]\r\nCOMPORT=COM7\r\n");

    HWND shownDialog = nullptr;
    bool stayedOpen = false;
    WhenTheDialogIsOpen([&](HWND dialog) {
        shownDialog = dialog;
        ::SetWindowTextW(::GetDlgItem(dialog, PortComboId), std::wstring(2048, L'x').c_str());
        Command(dialog, IDOK);
        WhenTheDialogIsOpen([&](HWND stillOpen) {
            stayedOpen = true;
            Command(stillOpen, IDCANCEL);
        });
    });
    Command(main, SettingsCommand);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(shownBoxes.size(), 1u);
    EXPECT_EQ(shownBoxes[0].owner, shownDialog);
    EXPECT_EQ(Narrow(shownBoxes[0].text),
              "Nazwa portu jest za długa.\n\nZ pliku ustawień odczytuje się najwyżej "
              "2047 bajtów nazwy; dłuższa wróciłaby przy następnym uruchomieniu obcięta.");
    EXPECT_EQ(Panel(main, PortPanel), "COM7");
    EXPECT_EQ(ReadBytes(settingsFile), "[CONFIG]\r\nCOMPORT=COM7\r\n");
}

// Bytes that are not UTF-8 are shown as Windows reads them; OK on the name as it was offered keeps
// them.
TEST_F(Win32Windows, OkOnAnUnchangedNameKeepsItsBytes)
{
    RememberPort("czytnik-\xbf");
    const std::string file = ReadBytes(settingsFile);
    wchar_t windowsReads[64]{};
    ::GetPrivateProfileStringW(L"CONFIG", L"COMPORT", L"", windowsReads, 64, settingsFile.c_str());
    const HWND main = Open();
    WhenTheDialogIsOpen([&](HWND dialog) {
        EXPECT_EQ(Text(::GetDlgItem(dialog, PortComboId)), Narrow(windowsReads));
        Command(dialog, IDOK);
    });
    Command(main, SettingsCommand);
    EXPECT_EQ(ReadBytes(settingsFile), file);
}

TEST_F(Win32Windows, OkWithoutAChangeKeepsTheBytesOfANameInTheAnsiCodePage)
{
    // 0xB3 is "ł" in Poland's code page and "³" in Western Europe's; not UTF-8 in either.
    const std::string bytes = "[CONFIG]\r\nCOMPORT=COM\xB3"
                              "5\r\n";
    std::ofstream(settingsFile, std::ios::binary) << bytes;
    wchar_t windowsReads[64]{};
    ::GetPrivateProfileStringW(L"CONFIG", L"COMPORT", L"", windowsReads, 64, settingsFile.c_str());
    const HWND main = Open();
    EXPECT_EQ(Panel(main, PortPanel), Narrow(windowsReads));
    WhenTheDialogIsOpen([&](HWND dialog) {
        EXPECT_EQ(Text(::GetDlgItem(dialog, PortComboId)), Narrow(windowsReads));
        Command(dialog, IDOK);
    });
    Command(main, SettingsCommand);
    EXPECT_TRUE(shownBoxes.empty());
    EXPECT_EQ(ReadBytes(settingsFile), bytes);
}

TEST_F(Win32Windows, KoniecAndTheEndOfTheSessionEndTheProgramEvenWhileConnected)
{
    PtyLine line;
    line.Open();
    RememberPort("COM5");
    for (const char* how : {"Koniec", "end of session"}) {
        SCOPED_TRACE(how);
        closed = false;
        const HWND main = Open();
        Command(main, ConnectCommand);
        ASSERT_EQ(Panel(main, ConnectionPanel), "Połączono");
        if (std::string(how) == "Koniec") {
            Command(main, QuitCommand);
        } else {
            EXPECT_EQ(::SendMessageW(main, WM_QUERYENDSESSION, 0, 0), TRUE);
            ::SendMessageW(main, WM_ENDSESSION, TRUE, 0);
        }
        EXPECT_TRUE(closed);
        EXPECT_FALSE(::IsWindow(main));
        window.reset();
    }
}


// The window's wake-up: one message for each time set, never before it, the last time set
// replacing those before, again for a time set after one came, and none once cancelled or stopped.
struct WakeStep {
    enum What { Set, Cancel, Stop, Pump } what;
    std::chrono::milliseconds time{};
};
int wakePosts = 0;
std::chrono::steady_clock::time_point firstWakePost;

LRESULT CALLBACK CountWakePosts(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_APP)
        return ::DefWindowProcW(window, message, wParam, lParam);
    if (wakePosts++ == 0)
        firstWakePost = std::chrono::steady_clock::now();
    return 0;
}

TEST(WakeTimer, PostsOnceForTheLastTimeSetAndNeverBeforeIt)
{
    WNDCLASSW kind{};
    kind.lpfnWndProc = CountWakePosts;
    kind.hInstance = ::GetModuleHandleW(nullptr);
    kind.lpszClassName = L"WakeTimerTestWindow";
    ::RegisterClassW(&kind);
    const HWND target = ::CreateWindowExW(0, kind.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          kind.hInstance, nullptr);
    ASSERT_NE(target, nullptr);
    using enum WakeStep::What;
    const struct {
        const char* name;
        std::vector<WakeStep> steps;
        int posts;
        std::chrono::milliseconds notBefore;  // from the first step
        bool setAtTheEnd;
    } cases[] = {
        {"set", {{Set, 30ms}}, 1, 30ms, true},
        {"set to a moment past", {{Set, -5ms}}, 1, 0ms, true},
        {"set again, later", {{Set, 20ms}, {Set, 70ms}}, 1, 70ms, true},
        {"set again, sooner", {{Set, 70ms}, {Set, 20ms}}, 1, 20ms, true},
        {"set again after it came", {{Set, 10ms}, {Pump, 100ms}, {Set, 10ms}}, 2, 10ms, true},
        {"cancelled", {{Set, 20ms}, {Cancel}}, 0, 0ms, false},
        {"stopped", {{Set, 20ms}, {Stop}}, 0, 0ms, false},
        {"never set", {}, 0, 0ms, false},
    };
    for (const auto& wake : cases) {
        SCOPED_TRACE(wake.name);
        WakeTimer timer;
        ASSERT_TRUE(timer.Start(target, WM_APP));
        wakePosts = 0;
        const auto begun = std::chrono::steady_clock::now();
        for (const WakeStep& step : wake.steps) {
            switch (step.what) {
            case Set: timer.Set(step.time); break;
            case Cancel: timer.Cancel(); break;
            case Stop: timer.Stop(); break;
            case Pump: PumpFor(step.time); break;
            }
        }
        EXPECT_EQ(timer.IsSet(), wake.setAtTheEnd);
        // Long after the latest time set: a message that was to come has come.
        PumpFor(250ms);
        EXPECT_EQ(wakePosts, wake.posts);
        if (wakePosts > 0) {
            EXPECT_GE(firstWakePost - begun, wake.notBefore);
        }
    }
    ::DestroyWindow(target);
}

}  // namespace
