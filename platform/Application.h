#pragma once

#include <QApplication>

// The application object. An error that escapes an event handler is shown in the standard error box
// under the application's title, and the event loop goes on.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    // The caption of the application's message boxes.
    void SetTitle(const QString& title);
    QString Title() const { return title_; }

    // Shows the error that is being handled (call from a catch block).
    void ShowCurrentError() const;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString title_;
};
