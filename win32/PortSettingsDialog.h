#pragma once

// The "Konfiguracja" dialog on Windows: picks the serial port from those Windows has registered, or
// takes a typed name, and hands it on; the name offered goes back as it came when it is left as it
// is. Run by the system's dialog manager, so that Tab and Shift+Tab, Enter (OK, the default
// button), Escape and Alt+F4 (Anuluj), Alt+P (the port field) and the focus come back where
// Windows users expect them. The field's tooltip is the name Windows shows for the device behind
// the port in it ("USB-SERIAL CH340 (COM3)"), when Windows knows one.
//
// Its template is written in code rather than as a DIALOGEX resource: a resource places controls
// in dialog units, which follow the dialog font's average character and so round the form's
// 96 dpi pixels differently for every face the system substitutes. The template names the
// controls, their styles and their tab order; the dialog places them in pixels at its monitor's
// dpi when it starts, as the main window does, and again when the dpi changes.

#include "desk/PortChoice.h"
#include "platform/Result.h"
#include "serial/WindowsSerialDevices.h"
#include "win32/DialogTemplate.h"
#include "win32/WindowLayout.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class PortSettingsDialog {
public:
    // "OK" hands the port to `takePort`, which puts it in use and remembers it; when that answers an
    // error, the error box shows it and the dialog stays open.
    using TakePort = std::function<Result<void>(const std::string& portName)>;
    // The ports to offer (see PortChoice); the system's registered ports unless told otherwise.
    using ListPorts = PortChoice::ListPorts;

    // Shown over `owner`; nothing is made until ChoosePort(). The devices behind the ports, for the
    // names Windows shows for them, are the system's (SetupAPI's) unless told otherwise.
    PortSettingsDialog(HWND owner, TakePort takePort, ListPorts listPorts = {},
                       ListWindowsSerialDevices listDevices = {});
    ~PortSettingsDialog();
    PortSettingsDialog(const PortSettingsDialog&) = delete;
    PortSettingsDialog& operator=(const PortSettingsDialog&) = delete;

    // Shows the dialog in the middle of its monitor, offering `portName` as the port, with the
    // owner disabled, and returns when it is closed. Answers an Error when the system could not
    // make it.
    Result<void> ChoosePort(const std::string& portName);

    // The dialog while it is open; nullptr otherwise.
    HWND Handle() const noexcept { return window_; }
    bool IsOpen() const noexcept { return window_ != nullptr; }

private:
    static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Respond(UINT message, WPARAM wParam, LPARAM lParam);
    void Start(HWND window);
    void ApplyDpi(UINT dpi);
    void WidenLabelToItsCaption(UINT dpi);
    void OfferPort();
    void RefreshPortList();
    void WidenDropDownToItsEntries();
    void MakePortTip();
    void ShowPortTip(const std::wstring& portText);
    std::wstring SelectedEntry() const;
    void Confirm();

    const HWND owner_;
    const TakePort takePort_;
    PortChoice choice_;
    const ListWindowsSerialDevices listDevices_;
    DialogTemplate template_;
    HWND window_ = nullptr;
    HWND portLabel_ = nullptr;
    HWND portCombo_ = nullptr;
    // The field's tooltip, owned by the dialog and destroyed with it.
    HWND portTip_ = nullptr;
    // The devices as listed when the dialog was shown; none when they could not be listed, so that
    // no name is shown for a device that may since have given its port to another.
    std::vector<WindowsSerialDevice> devices_;
    WindowLayout layout_;
    UniqueFont font_;
};
