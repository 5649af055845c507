// Runs GoogleTest inside an application object named as the program's, on Qt's offscreen platform,
// so that widget tests need no display.

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorlin Desktop"));
    return RUN_ALL_TESTS();
}
