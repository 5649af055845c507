// Runs GoogleTest inside the program's own application object, on Qt's offscreen platform, so that
// widget tests need no display.

#include "platform/Application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    application.SetTitle(QStringLiteral("Vorlin Desktop"));
    return RUN_ALL_TESTS();
}
