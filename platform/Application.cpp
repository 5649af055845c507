#include "platform/Application.h"

#include "platform/ErrorBox.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void Application::SetTitle(const QString& title)
{
    title_ = title;
    // Only the application name: a display name would be appended to every window's title.
    setApplicationName(title);
}

void Application::ShowCurrentError() const
{
    ShowErrorBox(title_, ErrorMessage(std::current_exception()));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentError();
        return false;
    }
}
