#pragma once

#include "desk/Desk.h"

#include <QMenu>
#include <functional>

class QAction;
class QActionGroup;

// The main window's "Opcje" menu: shows the desk's options as checks, and hands on each change the
// user makes as the whole of the options as they are to be. Its object names (connectAtStartAction,
// type_hex_Action, …) are for tests.
class OptionsMenu : public QMenu {
    Q_OBJECT

public:
    struct Handlers {
        std::function<void()> opening;                      // the menu is about to open
        std::function<void(const DeskOptions&)> changed;    // an option of the settings file
        std::function<void(bool)> startWithSystem;         // "Uruchamiaj z systemem"
    };

    OptionsMenu(Handlers handlers, QWidget* parent);

    // Checks what the view says.
    void showView(const DeskView& view);

private:
    void changeOptions();

    Handlers handlers_;
    QAction* connectAtStart_;
    QAction* alwaysOnTop_;
    QMenu* typeCodeMenu_;
    QActionGroup* typeForms_;
    QAction* typeNothing_;
    QAction* typeEnter_;
    QAction* logReads_;
    QAction* startWithSystem_;
};
