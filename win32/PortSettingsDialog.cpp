#include "win32/PortSettingsDialog.h"

#include "desk/WindowTexts.h"
#include "platform/Win32Text.h"
#include "serial/SerialPortList.h"
#include "win32/ErrorBox.h"
#include "win32/ToolTips.h"
#include "win32/WindowIds.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int ClientWidth = 129;
constexpr int ClientHeight = 97;
constexpr int ItemHeight = 13;
constexpr int LabelWidth = 22;
// The combo box's height as made includes its list when it drops down: room for ten entries.
constexpr int DroppedListHeight = 10 * ItemHeight;

HINSTANCE ThisProgram() { return ::GetModuleHandleW(nullptr); }

// A class of the dialog's own, so that it can be found by its class as the main window is; the
// dialog manager answers for it.
void RegisterDialogClass()
{
    static const ATOM windowClass = [] {
        WNDCLASSEXW settings{};
        settings.cbSize = sizeof settings;
        settings.lpfnWndProc = ::DefDlgProcW;
        settings.cbWndExtra = DLGWINDOWEXTRA;
        settings.hInstance = ThisProgram();
        settings.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        settings.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        settings.lpszClassName = SettingsDialogClass;
        return ::RegisterClassExW(&settings);
    }();
    (void)windowClass;
}

DialogTemplate MakeTemplate()
{
    // A title but no title-bar buttons: OK and Anuluj are the ways out (Alt+F4 is Anuluj).
    DialogTemplate dialog(SettingsDialogClass, SettingsDialogTitle,
                          WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME | DS_SETFOREGROUND);
    dialog.Add(L"BUTTON", Widen(window_text::DeviceGroup).c_str(), WS_CHILD | WS_VISIBLE | BS_GROUPBOX,
               DeviceGroupId);
    // Alt+P goes to the field after the label.
    dialog.Add(L"STATIC", Widen(window_text::PortLabel).c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, PortLabelId);
    // Editable, unsorted: the ports in the system's order, and any name may be typed.
    dialog.Add(L"COMBOBOX", L"",
               WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL,
               PortComboId);
    // Tab follows the form from left to right; the arrow keys move between the two buttons.
    dialog.Add(L"BUTTON", Widen(window_text::CancelButton).c_str(),
               WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL);
    dialog.Add(L"BUTTON", Widen(window_text::OkButton).c_str(),
               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK);
    return dialog;
}

// The combo box and its edit field: the mouse over the text is over the edit field, a window of its
// own.
std::vector<HWND> FieldWindows(HWND combo)
{
    COMBOBOXINFO parts{};
    parts.cbSize = sizeof parts;
    std::vector<HWND> windows{combo};
    if (::GetComboBoxInfo(combo, &parts) && parts.hwndItem != nullptr)
        windows.push_back(parts.hwndItem);
    return windows;
}

}  // namespace

PortSettingsDialog::PortSettingsDialog(HWND owner, TakePort takePort, ListPorts listPorts,
                                       ListWindowsSerialDevices listDevices)
    : owner_(owner), takePort_(std::move(takePort)),
      choice_(std::move(listPorts)),
      listDevices_(listDevices ? std::move(listDevices) : ListWindowsSerialDevices(ListSystemSerialDevices)),
      template_(MakeTemplate())
{
    RegisterDialogClass();
}

PortSettingsDialog::~PortSettingsDialog()
{
    if (window_ != nullptr)
        ::DestroyWindow(window_);
}

Result<void> PortSettingsDialog::ChoosePort(const std::string& portName)
{
    // Open already (a command sent by another program): that one is where the port is chosen.
    if (IsOpen())
        return {};
    choice_.Offer(portName);
    // The dialog manager disables the owner while the dialog is open and gives it the activation
    // back when it closes.
    const INT_PTR closed = ::DialogBoxIndirectParamW(ThisProgram(), template_.Get(), owner_, Procedure,
                                                     reinterpret_cast<LPARAM>(this));
    if (closed == -1) {
        const DWORD error = ::GetLastError();
        return Failure(Error{.text = "Unable to open the settings dialog: " + SystemErrorText(error),
                             .detail = {},
                             .systemCode = static_cast<int>(error)});
    }
    return {};
}

INT_PTR CALLBACK PortSettingsDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        auto* dialog = reinterpret_cast<PortSettingsDialog*>(lParam);
        RunShowingErrors(window, [dialog, window] { dialog->Start(window); });
        // The dialog manager puts the focus on the first control that takes it: the port field.
        return TRUE;
    }
    auto* dialog = reinterpret_cast<PortSettingsDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
    return dialog != nullptr ? dialog->Respond(message, wParam, lParam) : FALSE;
}

void PortSettingsDialog::Start(HWND window)
{
    window_ = window;
    portLabel_ = ::GetDlgItem(window, PortLabelId);
    portCombo_ = ::GetDlgItem(window, PortComboId);
    const HWND group = ::GetDlgItem(window, DeviceGroupId);
    layout_ = WindowLayout();
    layout_.Add(group, 0, 0, 129, 73);
    layout_.Add(portLabel_, 8, 20, LabelWidth, 13);
    layout_.Add(portCombo_, 40, 16, 78, 21 + DroppedListHeight);
    layout_.Add(::GetDlgItem(window, IDCANCEL), 0, 72, 65, 25);
    layout_.Add(::GetDlgItem(window, IDOK), 64, 72, 65, 25);
    // The group box is drawn over by the controls inside it, not the other way round. It takes no
    // focus, so the order of Tab stays the template's.
    ::SetWindowPos(group, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    MakePortTip();
    // Placed in pixels here, and again at a new dpi: the system's scaling of a dialog's template
    // would place it a second time.
    KeepDialogFromRescalingItself(window);
    ApplyDpi(DpiOf(window));
    OfferPort();
    CentreOnItsMonitor(window);
}

void PortSettingsDialog::MakePortTip()
{
    portTip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, ThisProgram(), nullptr);
    for (const HWND control : FieldWindows(portCombo_)) {
        TTTOOLINFOW tool = WholeControlTool(window_, control, L"");
        ::SendMessageW(portTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void PortSettingsDialog::ShowPortTip(const std::wstring& portText)
{
    const WindowsSerialDevice* device = FindSerialDevice(Narrow(portText), devices_);
    const std::wstring tip = device != nullptr ? Widen(device->friendlyName) : std::wstring();
    for (const HWND control : FieldWindows(portCombo_)) {
        TTTOOLINFOW tool = WholeControlTool(window_, control, tip.c_str());
        ::SendMessageW(portTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

std::wstring PortSettingsDialog::SelectedEntry() const
{
    // While the selection changes, the field still shows the entry before it.
    const auto index = ::SendMessageW(portCombo_, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return WindowText(portCombo_);
    std::wstring entry(static_cast<std::size_t>(::SendMessageW(portCombo_, CB_GETLBTEXTLEN, index, 0)) + 1,
                       L'\0');
    entry.resize(static_cast<std::size_t>(
        ::SendMessageW(portCombo_, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(entry.data()))));
    return entry;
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

void PortSettingsDialog::OfferPort()
{
    const std::wstring offeredText = Widen(choice_.OfferedText());
    ::SetWindowTextW(portCombo_, offeredText.c_str());
    RefreshPortList();
    // Listed at each show, as the ports are; what cannot be listed is not known.
    Result<std::vector<WindowsSerialDevice>> devices = listDevices_();
    devices_ = devices ? std::move(*devices) : std::vector<WindowsSerialDevice>();
    ShowPortTip(offeredText);
    // Typing replaces the remembered name rather than adding to its end.
    ::SendMessageW(portCombo_, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
}

void PortSettingsDialog::RefreshPortList()
{
    // Filling the list empties the text: the text must stay.
    const std::wstring text = WindowText(portCombo_);
    ::SendMessageW(portCombo_, CB_RESETCONTENT, 0, 0);
    for (const ListedPort& port : choice_.Ports())
        ::SendMessageW(portCombo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Widen(port.name).c_str()));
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

void PortSettingsDialog::Confirm()
{
    RunShowingErrors(window_, [this] {
        // In use from now on, also when it cannot be remembered: the error says so, and the dialog
        // stays open for another try or Anuluj.
        const Result<void> taken = takePort_(choice_.Chosen(Narrow(WindowText(portCombo_))));
        if (!taken) {
            ShowErrorBox(window_, taken.Error());
            return;
        }
        ::EndDialog(window_, IDOK);
    });
}

INT_PTR PortSettingsDialog::Respond(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_COMMAND:
        // Enter comes as the default button's command, Escape and Alt+F4 as Anuluj's.
        if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
            Confirm();
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
            ::EndDialog(window_, IDCANCEL);
            return TRUE;
        }
        if (LOWORD(wParam) == PortComboId && HIWORD(wParam) == CBN_SELCHANGE) {
            RunShowingErrors(window_, [this] { ShowPortTip(SelectedEntry()); });
            return TRUE;
        }
        if (LOWORD(wParam) == PortComboId && HIWORD(wParam) == CBN_EDITCHANGE) {
            RunShowingErrors(window_, [this] { ShowPortTip(WindowText(portCombo_)); });
            return TRUE;
        }
        break;
    case WM_DPICHANGED:
        RunShowingErrors(window_, [this, wParam] { ApplyDpi(HIWORD(wParam)); });
        return TRUE;
    case WM_DESTROY:
        window_ = portLabel_ = portCombo_ = portTip_ = nullptr;
        break;
    default:
        break;
    }
    return FALSE;
}
