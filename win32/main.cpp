// Vorlin Desktop on Windows: the main window over the desk, and the message loop until it closes.

#include "desk/Settings.h"
#include "link/CardReader.h"
#include "win32/ErrorBox.h"
#include "win32/MainWindow.h"

#include <windows.h>
#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    try {
        INITCOMMONCONTROLSEX controls{};
        controls.dwSize = sizeof controls;
        controls.dwICC = ICC_BAR_CLASSES | ICC_STANDARD_CLASSES;
        ::InitCommonControlsEx(&controls);

        MainWindow window(SettingsFilePath(), CardReader::SystemPorts(), [] { ::PostQuitMessage(0); });
        window.Show(showCommand);
        MSG message{};
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    } catch (...) {
        ShowCurrentError(nullptr);
    }
    // Whatever happened has been shown; the program's status says nothing more.
    return 0;
}
