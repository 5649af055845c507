// The real program, started by its own start-up code, that also tells when the card-code field
// changes: one line "<CLOCK_MONOTONIC seconds> <text>" on standard output per change. An outside
// tool cannot read a line edit's text, and this is the moment the new code is in the field (it is
// painted on the next pass of the event loop). A first code that is the text the field shows
// before any (00 00 00 00 00) changes no text; it is told as the field's tooltip, empty until a
// code has been shown, gets one.

#include "qt/MainWindow.h"
#include "qt/Startup.h"
#include "support/Widgets.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {

bool anyReported = false;

void ReportCardField(const QString& text)
{
    anyReported = true;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld.%06ld %s\n", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000,
                text.toStdString().c_str());
    std::fflush(stdout);
}

// Reports the first code shown when it left the field's text as it was.
class FirstCodeWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* field = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::ToolTipChange && !anyReported && !field->toolTip().isEmpty())
            ReportCardField(field->text());
        return false;
    }
};

// Runs as the application object is made; the main window exists once the event loop turns.
void WatchCardField()
{
    QTimer::singleShot(0, [] {
        if (auto* window = TopLevel<MainWindow>())
            if (auto* field = window->findChild<QLineEdit*>(QStringLiteral("cardCodeEdit"))) {
                QObject::connect(field, &QLineEdit::textChanged, field, &ReportCardField);
                field->installEventFilter(new FirstCodeWatch(field));
            }
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(WatchCardField)

int main(int argc, char** argv) { return RunVorlinDesktop(argc, argv); }
