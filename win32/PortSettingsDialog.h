#pragma once

// The "Konfiguracja" dialog on Windows: picks the serial port from those Windows has registered, or
// takes a typed name, and hands it on; the name offered goes back as it came when it is left as it
// is. Built in code, like the main window, at 96 dpi pixels and placed at its monitor's dpi.

#include "win32/WindowLayout.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class PortSettingsDialog {
public:
    // "OK" hands the port to `takePort`, which puts it in use and remembers it; when that throws,
    // the error box shows why and the dialog stays open.
    using TakePort = std::function<void(const std::string& portName)>;
    // The ports to offer, in order; nothing when they cannot be listed (the list then stays as it
    // was). The system's registered ports unless told otherwise.
    using ListPorts = std::function<std::optional<std::vector<std::string>>()>;

    // Made hidden, owned by `owner`.
    PortSettingsDialog(HWND owner, TakePort takePort, ListPorts listPorts = {});
    ~PortSettingsDialog();
    PortSettingsDialog(const PortSettingsDialog&) = delete;
    PortSettingsDialog& operator=(const PortSettingsDialog&) = delete;

    // Shows the dialog in the middle of the screen, offering `portName` as the port, with the owner
    // disabled, and returns when it is closed.
    void ChoosePort(const std::string& portName);

    HWND Handle() const noexcept { return window_; }
    bool IsOpen() const noexcept { return open_; }

private:
    template <typename Window>
    friend LRESULT CALLBACK ProcedureOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Respond(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void ApplyDpi(UINT dpi);
    void WidenLabelToItsCaption(UINT dpi);
    void OfferPort(const std::string& portName);
    void RefreshPortList();
    void WidenDropDownToItsEntries();
    void Confirm();
    void Close();
    void RunUntilClosed();

    const HWND owner_;
    const TakePort takePort_;
    const ListPorts listPorts_;
    HWND window_ = nullptr;
    HWND portLabel_ = nullptr;
    HWND portCombo_ = nullptr;
    // The name offered, as it came, and as the field shows it.
    std::string offeredName_;
    std::wstring offeredText_;
    WindowLayout layout_;
    UniqueFont font_;
    bool open_ = false;
};
