// The reference for start-up, memory and idle CPU: the least a Qt 6 Widgets window with the same
// kinds of controls costs (a line edit, a push button, a status bar), with nothing else around it.

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bench Bare Window"));
    auto* area = new QWidget(&window);
    auto* layout = new QVBoxLayout(area);
    layout->addWidget(new QLineEdit(QStringLiteral("00 00 00 00 00 "), area));
    layout->addWidget(new QPushButton(QStringLiteral("Połącz"), area));
    window.setCentralWidget(area);
    window.setStatusBar(new QStatusBar(&window));
    window.statusBar()->showMessage(QStringLiteral("Rozłączono"));
    window.show();
    return QApplication::exec();
}
