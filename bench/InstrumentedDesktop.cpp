// The real program, started by its own start-up code, that also tells when the card-code field
// changes: one line "<CLOCK_MONOTONIC seconds> <text>" on standard output per change. An outside
// tool cannot read a line edit's text, and this is the moment the new code is in the field (it is
// painted on the next pass of the event loop).

#include "qt/MainWindow.h"
#include "qt/Startup.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {

void ReportCardField(const QString& text)
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld.%06ld %s\n", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000,
                text.toStdString().c_str());
    std::fflush(stdout);
}

// Runs as the application object is made; the main window exists once the event loop turns.
void WatchCardField()
{
    QTimer::singleShot(0, [] {
        if (auto* window = TopLevel<MainWindow>())
            if (auto* field = window->findChild<QLineEdit*>(QStringLiteral("cardCodeEdit")))
                QObject::connect(field, &QLineEdit::textChanged, field, &ReportCardField);
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchCardField)

int main(int argc, char** argv) { return RunVorlinDesktop(argc, argv); }
