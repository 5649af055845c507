#include "win32/PortSettingsDialog.h"

#include "platform/Win32Text.h"
#include "serial/SerialPortList.h"
#include "win32/ErrorBox.h"
#include "win32/WindowIds.h"
#include "win32/WindowProcedure.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int ClientWidth = 129;
constexpr int ClientHeight = 97;
constexpr int ItemHeight = 13;
constexpr int LabelWidth = 22;
// The combo box's height as made includes its list when it drops down: room for ten entries.
constexpr int DroppedListHeight = 10 * ItemHeight;

}  // namespace

PortSettingsDialog::PortSettingsDialog(HWND owner, TakePort takePort, ListPorts listPorts)
    : owner_(owner), takePort_(std::move(takePort)),
      listPorts_(listPorts ? std::move(listPorts) : ListPorts([] { return ListSerialPorts(); }))
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    static const ATOM windowClass = [instance] {
        WNDCLASSEXW settings{};
        settings.cbSize = sizeof settings;
        settings.lpfnWndProc = ProcedureOf<PortSettingsDialog>;
        settings.hInstance = instance;
        settings.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        settings.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        settings.lpszClassName = SettingsDialogClass;
        return ::RegisterClassExW(&settings);
    }();
    (void)windowClass;
    // A title but no title-bar buttons: "OK" and "Anuluj" are the ways out.
    window_ = ::CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, SettingsDialogClass,
                                SettingsDialogTitle, WS_POPUP | WS_CAPTION, CW_USEDEFAULT, CW_USEDEFAULT,
                                ClientWidth, ClientHeight, owner, nullptr, instance, this);
    if (window_ == nullptr)
        throw std::runtime_error("Unable to create the settings dialog: "
                                 + SystemErrorText(::GetLastError()));
    CreateControls();
    ApplyDpi(DpiOf(window_));
}

PortSettingsDialog::~PortSettingsDialog()
{
    if (window_ != nullptr)
        ::DestroyWindow(window_);
}

void PortSettingsDialog::CreateControls()
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const auto make = [&](const wchar_t* kind, const wchar_t* text, DWORD style, int id) {
        return ::CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, window_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    const HWND group = make(L"BUTTON", L"Urządzenie:", BS_GROUPBOX, DeviceGroupId);
    portLabel_ = make(L"STATIC", L"Port:", SS_LEFT | SS_NOPREFIX, PortLabelId);
    // Editable, unsorted: the ports in the system's order, and any name may be typed.
    portCombo_ = make(L"COMBOBOX", L"", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, PortComboId);
    // The buttons take no keyboard focus: Enter and Escape stand for them.
    const HWND cancel = make(L"BUTTON", L"Anuluj", BS_PUSHBUTTON, IDCANCEL);
    const HWND ok = make(L"BUTTON", L"OK", BS_PUSHBUTTON, IDOK);

    layout_.Add(group, 0, 0, 129, 73);
    layout_.Add(portLabel_, 8, 20, LabelWidth, 13);
    layout_.Add(portCombo_, 40, 16, 78, 21 + DroppedListHeight);
    layout_.Add(cancel, 0, 72, 65, 25);
    layout_.Add(ok, 64, 72, 65, 25);
    // The group box is drawn over by the controls inside it, not the other way round.
    ::SetWindowPos(group, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void PortSettingsDialog::ApplyDpi(UINT dpi)
{
    font_ = MakeWindowFont(dpi);
    layout_.Apply(dpi, font_.Get());
    ::SendMessageW(portCombo_, CB_SETITEMHEIGHT, 0, Scaled(ItemHeight, dpi));
    WidenLabelToItsCaption(dpi);
    SizeClientArea(window_, ClientWidth, ClientHeight, dpi);
}

void PortSettingsDialog::WidenLabelToItsCaption(UINT dpi)
{
    // The label is as wide as its caption in the form's font; a substitute face (another system's,
    // or Wine's) may be wider, and "Port:" must not lose its colon. It never reaches the combo box.
    const HDC context = ::GetDC(portLabel_);
    const HGDIOBJ before = ::SelectObject(context, font_.Get());
    SIZE caption{};
    ::GetTextExtentPoint32W(context, L"Port:", 5, &caption);
    ::SelectObject(context, before);
    ::ReleaseDC(portLabel_, context);
    const int room = Scaled(40, dpi) - Scaled(8, dpi) - Scaled(2, dpi);
    const int width = std::min(std::max(static_cast<int>(caption.cx), Scaled(LabelWidth, dpi)), room);
    ::SetWindowPos(portLabel_, nullptr, 0, 0, width, Scaled(13, dpi), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PortSettingsDialog::ChoosePort(const std::string& portName)
{
    OfferPort(portName);
    CentreOnItsMonitor(window_);
    RunUntilClosed();
}

void PortSettingsDialog::OfferPort(const std::string& portName)
{
    offeredName_ = portName;
    offeredText_ = Widen(portName);
    ::SetWindowTextW(portCombo_, offeredText_.c_str());
    RefreshPortList();
    // Typing replaces the remembered name rather than adding to its end.
    ::SendMessageW(portCombo_, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

void PortSettingsDialog::RefreshPortList()
{
    const std::optional<std::vector<std::string>> ports = listPorts_();
    if (!ports)
        return;
    // Emptying the list empties the text too; the text must stay.
    const std::wstring text = WindowText(portCombo_);
    ::SendMessageW(portCombo_, CB_RESETCONTENT, 0, 0);
    for (const std::string& port : *ports)
        ::SendMessageW(portCombo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(port).c_str()));
    ::SetWindowTextW(portCombo_, text.c_str());
    WidenDropDownToItsEntries();
}

void PortSettingsDialog::WidenDropDownToItsEntries()
{
    // The box keeps its size in the form; only the list that drops down grows, so that a long name
    // is read whole.
    const HDC context = ::GetDC(portCombo_);
    const HGDIOBJ before = ::SelectObject(context, font_.Get());
    int widest = 0;
    const auto count = ::SendMessageW(portCombo_, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring entry(static_cast<std::size_t>(::SendMessageW(portCombo_, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
        entry.resize(static_cast<std::size_t>(
            ::SendMessageW(portCombo_, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()))));
        SIZE size{};
        ::GetTextExtentPoint32W(context, entry.c_str(), static_cast<int>(entry.size()), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    ::SelectObject(context, before);
    ::ReleaseDC(portCombo_, context);
    const UINT dpi = DpiOf(window_);
    const int chrome = SystemMetricAt(SM_CXVSCROLL, dpi) + Scaled(8, dpi);
    ::SendMessageW(portCombo_, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest + chrome), 0);
}

void PortSettingsDialog::RunUntilClosed()
{
    open_ = true;
    // Modal: the owner takes no input while the dialog is open.
    ::EnableWindow(owner_, FALSE);
    ::ShowWindow(window_, SW_SHOW);
    ::SetForegroundWindow(window_);
    ::SetFocus(portCombo_);
    MSG message{};
    while (open_) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The program is ending: the loop that waits for this must see it too.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got < 0)
            break;
        // Enter and Escape become OK and Anuluj; Tab moves between the controls.
        if (!::IsDialogMessageW(window_, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    open_ = false;
    // The owner is enabled before the dialog hides, so that the system gives it the activation
    // back rather than to another program's window.
    ::EnableWindow(owner_, TRUE);
    if (window_ != nullptr)
        ::ShowWindow(window_, SW_HIDE);
}

void PortSettingsDialog::Confirm()
{
    RunShowingErrors(window_, [this] {
        // The name left as offered goes back as it came, whatever bytes its text lost. In use from
        // now on, also when it cannot be remembered: the error says so, and the dialog stays open
        // for another try or Anuluj.
        const std::wstring text = WindowText(portCombo_);
        takePort_(text == offeredText_ ? offeredName_ : Narrow(text));
        Close();
    });
}

void PortSettingsDialog::Close()
{
    open_ = false;
    // A close that comes as a sent message (WM_CLOSE from another program) is handled inside
    // GetMessageW, which goes on waiting: a posted message lets the loop see it.
    ::PostMessageW(window_, WM_NULL, 0, 0);
}

LRESULT PortSettingsDialog::Respond(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
            Confirm();
            return 0;
        }
        if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
            Close();
            return 0;
        }
        break;
    case WM_CLOSE:
        // Alt+F4: as Anuluj.
        Close();
        return 0;
    case WM_DPICHANGED:
        ApplyDpi(HIWORD(wParam));
        return 0;
    case WM_DESTROY:
        open_ = false;
        window_ = nullptr;
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}
