#include "win32/MainWindow.h"

#include "desk/WindowTexts.h"
#include "desk/ShownCode.h"
#include "platform/Win32Text.h"
#include "win32/CodeField.h"
#include "win32/ElidedText.h"
#include "win32/ErrorBox.h"
#include "win32/NoFocusButton.h"
#include "win32/OptionsMenu.h"
#include "win32/ResourceIds.h"
#include "win32/ToolTips.h"
#include "win32/WindowIds.h"
#include "win32/WindowProcedure.h"

#include <commctrl.h>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace {

constexpr int ClientWidth = 264;
constexpr int ClientHeight = 116;
constexpr int PortPanelWidth = 50;
constexpr COLORREF CodeColour = RGB(255, 0, 0);
// The code field's background for a moment after each read: pale, so that the red code stays as
// easy to read as on white.
constexpr COLORREF MarkedCodeBackground = RGB(255, 240, 170);

// The port of the connection numbered WPARAM (DeskView::connection) has something to say.
constexpr UINT PortSpokeMessage = WM_APP + 1;
// The moment the desk asked to be woken at has come (or a moment asked for before it).
constexpr UINT WakeMessage = WM_APP + 2;

// The connect item's caption is the desk's view's, as ShowDesk() keeps it.
HMENU MakeMenu(HMENU& fileMenu, HMENU& optionsMenu, const std::string& connectCaption)
{
    fileMenu = ::CreatePopupMenu();
    ::AppendMenuW(fileMenu, MF_STRING, ConnectCommand, Widen(connectCaption).c_str());
    ::AppendMenuW(fileMenu, MF_STRING, SettingsCommand, Widen(window_text::SettingsMenuItem).c_str());
    ::AppendMenuW(fileMenu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(fileMenu, MF_STRING, QuitCommand, Widen(window_text::QuitMenuItem).c_str());
    const HMENU bar = ::CreateMenu();
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(fileMenu), Widen(window_text::FileMenu).c_str());
    optionsMenu = MakeOptionsMenu();
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(optionsMenu), Widen(window_text::OptionsMenu).c_str());
    return bar;
}

std::wstring MenuItemText(HMENU menu, UINT command)
{
    wchar_t text[128]{};
    ::GetMenuStringW(menu, command, text, static_cast<int>(std::size(text)), MF_BYCOMMAND);
    return text;
}

std::wstring PanelText(HWND statusBar, int panel)
{
    const auto length = LOWORD(::SendMessageW(statusBar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(panel), 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    ::SendMessageW(statusBar, SB_GETTEXTW, static_cast<WPARAM>(panel), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

HINSTANCE ThisProgram() { return ::GetModuleHandleW(nullptr); }

ATOM RegisterMainWindowClass(WNDPROC procedure)
{
    WNDCLASSEXW settings{};
    settings.cbSize = sizeof settings;
    settings.lpfnWndProc = procedure;
    settings.hInstance = ThisProgram();
    // The program's own icon; none in a test that is built without the program's resources.
    settings.hIcon = ::LoadIconW(ThisProgram(), MAKEINTRESOURCEW(ProgramIconId));
    settings.hIconSm = static_cast<HICON>(::LoadImageW(ThisProgram(), MAKEINTRESOURCEW(ProgramIconId), IMAGE_ICON,
                                                       ::GetSystemMetrics(SM_CXSMICON),
                                                       ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    settings.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    settings.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    settings.lpszClassName = MainWindowClass;
    return ::RegisterClassExW(&settings);
}

}  // namespace

MainWindow::MainWindow(FilePath settingsFile, ReaderPorts& ports, std::function<void()> onClosed)
    : desk_(std::move(settingsFile), ports),
      onClosed_(std::move(onClosed)),
      markedCodeBrush_(::CreateSolidBrush(MarkedCodeBackground), &::DeleteObject)
{
    static const ATOM windowClass = RegisterMainWindowClass(ProcedureOf<MainWindow>);
    (void)windowClass;
    // A fixed size with a single border: the window has nothing to show in more room, so it has
    // no maximise button either. Not WS_CLIPCHILDREN: a group box draws no background of its own,
    // so the window must paint under it.
    const HMENU menu = MakeMenu(fileMenu_, optionsMenu_, desk_.View().connectMenuCaption);
    window_ = ::CreateWindowExW(0, MainWindowClass, MainWindowTitle,
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                CW_USEDEFAULT, CW_USEDEFAULT, ClientWidth, ClientHeight, nullptr, menu,
                                ThisProgram(), this);
    if (window_ == nullptr) {
        ::DestroyMenu(menu);
        throw std::runtime_error("Unable to create the main window: " + SystemErrorText(::GetLastError()));
    }
    CreateControls();
    // Refused only when the system is out of resources: the desk is then woken by the port alone.
    (void)wakeTimer_.Start(window_, WakeMessage);
    deviceArrivals_ = SerialDeviceArrivals(window_);
    if (deviceArrivals_.Registered())
        desk_.ReportsDeviceArrivals();
    ApplyDpi(DpiOf(window_));
    RunShowingErrors(window_, [this] { desk_.Start(Desk::Clock::now()); });
    ShowDesk();
}

void MainWindow::UseSession(DeskSession session)
{
    desk_.UseSession(std::move(session));
    ShowDesk();
}

MainWindow::~MainWindow()
{
    if (window_ != nullptr)
        ::DestroyWindow(window_);
}

void MainWindow::Show(int showCommand)
{
    CentreOnItsMonitor(window_);
    ::ShowWindow(window_, showCommand);
    ::UpdateWindow(window_);
}

void MainWindow::CreateControls()
{
    const auto make = [this](DWORD exStyle, const wchar_t* kind, const wchar_t* text, DWORD style, int id) {
        return ::CreateWindowExW(exStyle, kind, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisProgram(), nullptr);
    };
    const HWND group =
        make(0, L"BUTTON", Widen(window_text::CardCodeGroup).c_str(), BS_GROUPBOX, CardCodeGroupId);
    // Read only: the field shows what a card sent and nothing typed; it can still be selected and
    // copied (Ctrl+C, the context menu).
    codeField_ = make(WS_EX_CLIENTEDGE, L"EDIT", L"", ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP, CardCodeFieldId);
    ShowNoCaretIn(codeField_);
    OfferTheWholeCodeIn(codeField_, desk_);
    connectButton_ = make(0, L"BUTTON", L"", BS_PUSHBUTTON, ConnectCommand);
    KeepFocusOffButton(connectButton_);
    // Placed by this window, not by itself at the bottom, and without a size grip: the window's size
    // is fixed.
    statusBar_ = make(0, STATUSCLASSNAMEW, L"", CCS_NOPARENTALIGN | CCS_NORESIZE | SBT_TOOLTIPS, StatusBarId);

    layout_.Add(group, 2, 0, 260, 70);
    layout_.Add(codeField_, 2 + 10, 0 + 16, 240, 32);
    layout_.Add(connectButton_, 2, 72, 260, 25);
    layout_.Add(statusBar_, 0, 97, 264, 19);
    ::SetWindowPos(group, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    // The panels' whole texts and the reasons behind them, for whoever hovers over them.
    statusTips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                    ThisProgram(), nullptr);
    for (const int panel : {PortPanel, ConnectionPanel}) {
        TTTOOLINFOW tool = StatusPanelTool(statusBar_, panel, L"");
        ::SendMessageW(statusTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // The numbers printed on the card, over the code field.
    TTTOOLINFOW codeTool = WholeControlTool(window_, codeField_, L"");
    ::SendMessageW(statusTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&codeTool));
}

void MainWindow::ApplyDpi(UINT dpi)
{
    font_ = MakeWindowFont(dpi);
    codeFont_ = MakeFont(L"Lucida Console", 24, dpi);
    layout_.Apply(dpi, font_.Get());
    ::SendMessageW(codeField_, WM_SETFONT, reinterpret_cast<WPARAM>(codeFont_.Get()), TRUE);
    PlaceStatusPanels(dpi);
    SizeClientArea(window_, ClientWidth, ClientHeight, dpi);
    // The port's name is measured again in the new font and panel.
    portPanelName_.reset();
    ShowPortName(Widen(desk_.View().portName));
}

void MainWindow::PlaceStatusPanels(UINT dpi)
{
    // The port's panel keeps its width whatever the name, so a long one never hides the status.
    const int edges[] = {Scaled(PortPanelWidth, dpi), -1};
    ::SendMessageW(statusBar_, SB_SETPARTS, std::size(edges), reinterpret_cast<LPARAM>(edges));
    ::SendMessageW(statusTips_, TTM_SETMAXTIPWIDTH, 0, Scaled(400, dpi));
    for (const int panel : {PortPanel, ConnectionPanel}) {
        TTTOOLINFOW tool = StatusPanelTool(statusBar_, panel, nullptr);
        ::SendMessageW(statusTips_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

PortSettingsDialog& MainWindow::SettingsDialog()
{
    if (!settingsDialog_)
        settingsDialog_ = std::make_unique<PortSettingsDialog>(window_, [this](const std::string& port) {
            // The port is in use from here on, also when it cannot be remembered and the dialog
            // stays open: the window names it at once.
            Result<void> chosen = desk_.ChoosePort(port);
            ShowDesk();
            return chosen;
        });
    return *settingsDialog_;
}

void MainWindow::ToggleConnection()
{
    RunShowingErrors(window_, [this] { desk_.ToggleConnection(Desk::Clock::now()); });
    ShowDesk();
}

void MainWindow::OpenSettings()
{
    RunShowingErrors(window_, [this] {
        const std::optional<Desk::SettingsOpen> open = desk_.OpenSettings();
        if (!open)
            return;
        if (const Result<void> shown = SettingsDialog().ChoosePort(desk_.PortName()); !shown)
            ShowErrorBox(window_, shown.Error());
    });
    // The program may have been ended while the dialog was open (the end of the session).
    if (window_ != nullptr)
        ShowDesk();
}

void MainWindow::ChangeOptions(UINT command)
{
    const std::optional<DeskOptions> options = OptionsAfter(command, desk_.View().options);
    if (!options)
        return;
    // In use at once; when the file cannot keep them, the box says why and they last this run.
    RunShowingErrors(window_, [this, &options] {
        if (const Result<void> changed = desk_.ChangeOptions(*options); !changed)
            ShowErrorBox(window_, changed.Error());
    });
    ShowDesk();
}

void MainWindow::StartWithSystem()
{
    RunShowingErrors(window_, [this] {
        desk_.OptionsMenuOpening();
        if (const Result<void> set = desk_.StartWithSystem(!desk_.View().startsWithSystem); !set)
            ShowErrorBox(window_, set.Error());
    });
    ShowDesk();
}

void MainWindow::KeepOnTop()
{
    const bool onTop = desk_.View().options.alwaysOnTop;
    if (onTop == placedOnTop_)
        return;
    placedOnTop_ = onTop;
    ::SetWindowPos(window_, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void MainWindow::Wake()
{
    RunShowingErrors(window_, [this] { desk_.Wake(Desk::Clock::now()); });
    ShowDesk();
}

void MainWindow::PortSpoke(WPARAM connection)
{
    // The watch posts once; the desk drops news of a port closed since.
    portWatch_.Stop();
    RunShowingErrors(window_, [this, connection] {
        desk_.PortReadable(static_cast<int>(connection), Desk::Clock::now());
    });
    ShowDesk();
}

void MainWindow::ShowDesk()
{
    // The code first: the rest seldom changes, and a code waits for nothing else.
    ShowCode();
    const DeskView& view = desk_.View();
    SetWindowTextIfChanged(connectButton_, Widen(view.connectCaption));
    const std::wstring menuCaption = Widen(view.connectMenuCaption);
    if (MenuItemText(fileMenu_, ConnectCommand) != menuCaption) {
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_STRING;
        item.dwTypeData = const_cast<wchar_t*>(menuCaption.c_str());
        ::SetMenuItemInfoW(fileMenu_, ConnectCommand, FALSE, &item);
    }
    ::EnableMenuItem(fileMenu_, SettingsCommand, MF_BYCOMMAND | (view.settingsEnabled ? MF_ENABLED : MF_GRAYED));
    ShowOptions(optionsMenu_, view);
    KeepOnTop();

    ShowPortName(Widen(view.portName));
    const std::wstring status = Widen(view.status);
    if (PanelText(statusBar_, ConnectionPanel) != status)
        ::SendMessageW(statusBar_, SB_SETTEXTW, static_cast<WPARAM>(ConnectionPanel),
                       reinterpret_cast<LPARAM>(status.c_str()));
    const std::wstring portTip = Widen(view.PortToolTip());
    const std::wstring statusTip = Widen(StatusToolTip(view));
    for (const auto& [panel, tip] : {std::pair{PortPanel, &portTip}, std::pair{ConnectionPanel, &statusTip}}) {
        TTTOOLINFOW tool = StatusPanelTool(statusBar_, panel, tip->c_str());
        ::SendMessageW(statusTips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    ArmTimer();
    WatchPort();
}

void MainWindow::ShowCode()
{
    const DeskView& view = desk_.View();
    // Only a new code changes the text, so that whoever watches it sees each code once; each read,
    // the same code again too, is marked by the background alone (see WM_CTLCOLORSTATIC).
    SetWindowTextIfChanged(codeField_, Widen(view.cardCode));
    if (view.codeHighlighted != codeMarkDrawn_) {
        codeMarkDrawn_ = view.codeHighlighted;
        ::InvalidateRect(codeField_, nullptr, TRUE);
    }
    const std::wstring tip = Widen(CodeToolTip(view));
    TTTOOLINFOW tool = WholeControlTool(window_, codeField_, tip.c_str());
    ::SendMessageW(statusTips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void MainWindow::ShowPortName(const std::wstring& name)
{
    // Measured only when the name or the font changes: the desk is shown at every look and wake-up.
    if (portPanelName_ == name)
        return;
    portPanelName_ = name;
    // The panel keeps its width: a longer name keeps its two ends, and the tooltip has it whole.
    RECT panel{};
    ::SendMessageW(statusBar_, SB_GETRECT, static_cast<WPARAM>(PortPanel), reinterpret_cast<LPARAM>(&panel));
    const UINT dpi = DpiOf(window_);
    // Inside the panel's sunken edge and the margin the bar leaves on each side of a text.
    const int room = panel.right - panel.left - 2 * SystemMetricAt(SM_CXEDGE, dpi) - 2 * Scaled(3, dpi);
    const HDC context = ::GetDC(statusBar_);
    const HGDIOBJ before = ::SelectObject(context, font_.Get());
    const std::wstring shown = ElideInTheMiddle(context, name, room);
    ::SelectObject(context, before);
    ::ReleaseDC(statusBar_, context);
    if (PanelText(statusBar_, PortPanel) != shown)
        ::SendMessageW(statusBar_, SB_SETTEXTW, static_cast<WPARAM>(PortPanel),
                       reinterpret_cast<LPARAM>(shown.c_str()));
}

void MainWindow::ArmTimer()
{
    // To the moment asked for, not rounded to whole milliseconds: a wake-up that comes early only
    // has the desk ask again, for what is left.
    if (const std::optional<Desk::Clock::time_point> next = desk_.NextWake())
        wakeTimer_.Set(*next - Desk::Clock::now());
    else
        wakeTimer_.Cancel();
}

void MainWindow::WatchPort()
{
    // While the desk does not watch the port (a burst that cannot be a code goes on), the port's
    // wait may end unheeded: the desk looks when it asks to be woken, and that look starts the next.
    const DeskView& view = desk_.View();
    if (window_ == nullptr || !desk_.Connected() || !view.watchPort) {
        portWatch_.Stop();
        return;
    }
    const auto connection = static_cast<WPARAM>(view.connection);
    if (portWatch_.Running() && portWatch_.Tag() == connection)
        return;
    // Refused only when the system is out of resources; the next ShowDesk tries again.
    (void)portWatch_.Start(desk_.WatchHandle(), window_, PortSpokeMessage, connection);
}

void MainWindow::End() { ::SendMessageW(window_, WM_CLOSE, 0, 0); }

LRESULT MainWindow::Respond(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ConnectCommand:
            if (HIWORD(wParam) == BN_CLICKED)
                ToggleConnection();
            return 0;
        case SettingsCommand:
            OpenSettings();
            return 0;
        case QuitCommand:
            End();
            return 0;
        case StartWithSystemCommand:
            StartWithSystem();
            return 0;
        default:
            // A menu's command (a control's notification names its control instead).
            if (lParam == 0)
                ChangeOptions(LOWORD(wParam));
            break;
        }
        break;
    case WM_INITMENUPOPUP:
        // Whether the program starts with the session is asked of the system as the menu opens:
        // another program, or the user, may have changed it meanwhile.
        if (reinterpret_cast<HMENU>(wParam) == optionsMenu_) {
            RunShowingErrors(window, [this] { desk_.OptionsMenuOpening(); });
            ShowDesk();
        }
        return 0;
    case WM_ACTIVATEAPP:
        // A code is typed into another program's window only, never into this program's own.
        desk_.ProgramFocused(wParam != FALSE);
        return 0;
    case WakeMessage:
        Wake();
        return 0;
    case PortSpokeMessage:
        PortSpoke(wParam);
        return 0;
    case WM_CTLCOLORSTATIC:
        // A read-only field is drawn as a disabled one unless told otherwise: the code field keeps
        // the look of an ordinary one, in red; for a moment after each read, on the pale mark.
        if (reinterpret_cast<HWND>(lParam) == codeField_) {
            const auto context = reinterpret_cast<HDC>(wParam);
            const bool marked = desk_.View().codeHighlighted;
            ::SetTextColor(context, CodeColour);
            ::SetBkColor(context, marked ? MarkedCodeBackground : ::GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(marked ? markedCodeBrush_.get() : ::GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    case WM_SETFOCUS:
        ::SetFocus(codeField_);
        return 0;
    case WM_DPICHANGED: {
        ApplyDpi(HIWORD(wParam));
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_DEVICECHANGE:
        if (SerialDeviceArrivals::IsArrival(wParam, lParam)) {
            RunShowingErrors(window, [this] { desk_.DevicesArrived(Desk::Clock::now()); });
            ShowDesk();
        }
        return TRUE;
    case WM_QUERYENDSESSION:
        // Nothing waits to be saved: the session may end.
        return TRUE;
    case WM_ENDSESSION:
        // The session ends: as "Koniec". Windows releases the port with the process, as at any end.
        if (wParam != FALSE)
            End();
        return 0;
    case WM_DESTROY:
        wakeTimer_.Stop();
        portWatch_.Stop();
        deviceArrivals_ = SerialDeviceArrivals();
        break;
    case WM_NCDESTROY:
        window_ = nullptr;
        if (onClosed_)
            onClosed_();
        return ::DefWindowProcW(window, message, wParam, lParam);
    default:
        break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}
