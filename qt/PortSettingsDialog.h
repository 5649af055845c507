#pragma once

#include "desk/PortChoice.h"
#include "platform/Result.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Ui {
class PortSettingsDialog;
}

// The "Konfiguracja" dialog: picks the serial port from those the system has registered, or takes
// a typed name, and hands it on. The name offered goes back as it came when it is left as it is.
class PortSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // "OK" hands the port to `takePort`, which puts it in use and remembers it; when that answers an
    // error, the error box shows it and the dialog stays open.
    using TakePort = std::function<Result<void>(const std::string& portName)>;
    explicit PortSettingsDialog(TakePort takePort, QWidget* parent = nullptr);
    ~PortSettingsDialog() override;

    // Shows the dialog in the middle of the screen, offering `portName` as the port, and returns
    // when it is closed.
    void choosePort(std::string portName);

    // Where the ports to offer are listed from (the system's unless told otherwise); tests list them
    // from a tree of their own.
    void listPortsWith(PortChoice::ListPorts listPorts) { choice_.ListPortsWith(std::move(listPorts)); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void offerPort();
    void showPortList();
    void widenDropDownToItsEntries();
    void noteBytesThatCannotBeShown();
    void confirm();
    void cancel();

    const std::unique_ptr<Ui::PortSettingsDialog> ui;
    const TakePort takePort_;
    PortChoice choice_;
};
