#include "app/Startup.h"

#include "app/Unit1.h"
#include "platform/Application.h"
#include "settings/Unit2.h"

#include <memory>

int RunVorlinDesktop(int& argc, char** argv)
{
    Application application(argc, argv);
    try {
        application.SetTitle(QStringLiteral("Vorlin Desktop"));
        const auto mainWindow = std::make_unique<TForm1>();
        Form1 = mainWindow.get();
        Form2 = new TForm2(Form1);  // hidden until "Ustawienia"; owned by the main window
        Form1->show();
        application.exec();
    } catch (...) {
        application.ShowCurrentError();
    }
    Form2 = nullptr;
    Form1 = nullptr;
    return 0;
}
