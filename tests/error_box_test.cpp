// Errors that escape an event handler, or that a call answers, reach the user in the standard error
// box, and the program goes on. What the box says of an error is the desk's (desk_window_rules_test).

#include "platform/DetailedError.h"
#include "support/QtPrinting.h"
#include "qt/ErrorBox.h"
#include "qt/ShowingErrors.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString informativeText;
};

// Reads and dismisses the error box once it is up.
void DismissNextBox(SeenBox& seen)
{
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->icon(), box->informativeText()};
        box->accept();
    });
}

TEST(CentralErrorBox, ShowsAnErrorFromAHandlerAndTheEventLoopGoesOn)
{
    QPushButton button;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] {
        RunShowingErrors([&clicks] {
            if (++clicks == 1)
                throw std::runtime_error("Unable to write to /tmp/vorlin-desktop.ini");
        });
    });
    button.show();

    // The application's own event loop ends with one of these: the test's, once the clicks are
    // through, or the guard's, so that a loop that never gets there fails the test, not hangs it.
    constexpr int WentOn = 7;
    constexpr int GaveUp = 3;
    SeenBox seen;
    // Clicked from inside that loop, as a user clicks: an error that ended the loop, and so the
    // program, makes exec() return before the loop's next turn, which would end it with WentOn.
    QTimer::singleShot(0, [&button, &seen] {
        DismissNextBox(seen);
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        QTimer::singleShot(0, [] { QCoreApplication::exit(WentOn); });
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(GaveUp); });
    guard.start(std::chrono::seconds(10));

    EXPECT_EQ(QApplication::exec(), WentOn);
    EXPECT_EQ(seen.title, "Vorlin Desktop");
    EXPECT_EQ(seen.text, "Unable to write to /tmp/vorlin-desktop.ini.");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(clicks, 2);
}

TEST(CentralErrorBox, ShowsErrorsRaisedFromATimer)
{
    SeenBox seen;
    QTimer::singleShot(0, [&seen] {
        RunShowingErrors([&seen] {
            DismissNextBox(seen);
            throw std::runtime_error("Nie można zapisać !");
        });
    });
    EXPECT_TRUE(QTest::qWaitFor([&seen] { return !seen.text.isEmpty(); }));
    EXPECT_EQ(seen.text, "Nie można zapisać !");
}

// An error that says why has the reason under its message, as it is; the message keeps its rule.
TEST(CentralErrorBox, ShowsTheReasonAnErrorGivesAsInformativeText)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        QString text;
        QString informativeText;
    };
    const Case cases[] = {
        {"WithReason",
         [] { throw DetailedError("Unable to write to /tmp/v.ini", "Permission denied"); },
         "Unable to write to /tmp/v.ini.", "Permission denied"},
        {"WithSentenceReason",
         [] {
             throw DetailedError("Unable to write to /tmp/v.ini",
                                 "The file contains NUL bytes and is not a text settings file.");
         },
         "Unable to write to /tmp/v.ini.", "The file contains NUL bytes and is not a text settings file."},
        {"EmptyReason", [] { throw DetailedError("Unable to write to /tmp/v.ini", ""); },
         "Unable to write to /tmp/v.ini.", ""},
        {"PlainError", [] { throw std::runtime_error("Unable to write to /tmp/v.ini"); },
         "Unable to write to /tmp/v.ini.", ""},
        {"NotAnException", [] { throw 42; }, "Unknown error.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeenBox seen;
        DismissNextBox(seen);
        RunShowingErrors(c.fail);
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(seen.informativeText, c.informativeText);
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
    }
}

// An error answered rather than thrown (the desk's refusal of a port, a save that failed) shows the
// same: its text under the program's name, its detail under the text.
TEST(CentralErrorBox, ShowsAnAnsweredErrorAsAThrownOne)
{
    const struct {
        Error error;
        QString text;
        QString informativeText;
    } cases[] = {
        {{.text = "Nie można zmienić portu podczas połączenia",
          .detail = "Port COM5 jest otwarty; najpierw naciśnij Rozłącz.",
          .systemCode = 0},
         "Nie można zmienić portu podczas połączenia.",
         "Port COM5 jest otwarty; najpierw naciśnij Rozłącz."},
        {{.text = "Unable to write to /tmp/v.ini", .detail = "Permission denied", .systemCode = 13},
         "Unable to write to /tmp/v.ini.", "Permission denied"},
        {{.text = "Nie można zapisać !", .detail = {}, .systemCode = 0}, "Nie można zapisać !", ""},
    };
    for (const auto& c : cases) {
        SeenBox seen;
        DismissNextBox(seen);
        ShowErrorBox(c.error);
        EXPECT_EQ(seen.title, "Vorlin Desktop");
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(seen.informativeText, c.informativeText);
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
    }
}

}  // namespace
