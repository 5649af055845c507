#include "qt/PortSettingsDialog.h"

#include "desk/WindowTexts.h"
#include "qt/ShowingErrors.h"
#include "qt/WindowLook.h"
#include "ui_PortSettingsDialog.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QScrollBar>
#include <QShowEvent>
#include <algorithm>
#include <utility>

PortSettingsDialog::PortSettingsDialog(TakePort takePort, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::PortSettingsDialog>()), takePort_(std::move(takePort))
{
    // Before the widgets are made, so that each lays out its text once, in the face it shows.
    setFont(MainWindowFont());
    ui->setupUi(this);
    // The words are the desk's, which the Windows program shows too.
    setWindowTitle(QString::fromUtf8(window_text::SettingsDialogTitle));
    ui->deviceGroup->setTitle(QString::fromUtf8(window_text::DeviceGroup));
    ui->cancelButton->setText(QString::fromUtf8(window_text::CancelButton));
    ui->okButton->setText(QString::fromUtf8(window_text::OkButton));
    ui->portLabel->setText(QString::fromUtf8(window_text::PortLabel));
    ui->portLabel->setBuddy(ui->portCombo);
    // The label sizes itself to its caption, as it does in Qt Designer; the substitute
    // face is wider than the one the form was laid out with.
    ui->portLabel->adjustSize();
    // A title but no title-bar buttons: "OK" and "Anuluj" are the ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(minimumSize());

    connect(ui->portCombo, &QComboBox::currentTextChanged, this,
            &PortSettingsDialog::noteBytesThatCannotBeShown);
    connect(ui->okButton, &QPushButton::clicked, this, &PortSettingsDialog::confirm);
    connect(ui->cancelButton, &QPushButton::clicked, this, &PortSettingsDialog::cancel);
}

// Out of line, where Ui::PortSettingsDialog is complete.
PortSettingsDialog::~PortSettingsDialog() = default;

void PortSettingsDialog::choosePort(std::string portName)
{
    RunShowingErrors([&] { choice_.Offer(std::move(portName)); });
    CentreOnScreen(*this);
    exec();
}

void PortSettingsDialog::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        offerPort();
    QDialog::showEvent(event);
}

void PortSettingsDialog::offerPort()
{
    RunShowingErrors([this] {
        ui->portCombo->setEditText(QString::fromStdString(choice_.OfferedText()));
        noteBytesThatCannotBeShown();
        showPortList();
        // Typing replaces the remembered name rather than adding to its end.
        ui->portCombo->lineEdit()->selectAll();
        ui->portCombo->setFocus();
    });
}

void PortSettingsDialog::showPortList()
{
    // Refilling an editable combo box replaces its text with the first entry; the text must stay.
    const QString text = ui->portCombo->currentText();
    ui->portCombo->clear();
    // The combo box is narrower than most names; the tooltip shows an entry in full.
    for (const ListedPort& port : choice_.Ports()) {
        ui->portCombo->addItem(QString::fromStdString(port.name));
        ui->portCombo->setItemData(ui->portCombo->count() - 1, QString::fromStdString(port.toolTip),
                                   Qt::ToolTipRole);
    }
    ui->portCombo->setEditText(text);
    widenDropDownToItsEntries();
}

void PortSettingsDialog::widenDropDownToItsEntries()
{
    // The box itself keeps its size in the form; only the list that drops down grows, so that a
    // long name is read whole rather than cut to its last characters.
    QAbstractItemView* list = ui->portCombo->view();
    const int widest = list->sizeHintForColumn(0);
    const int chrome = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(std::max(ui->portCombo->width(), widest + chrome));
}

void PortSettingsDialog::noteBytesThatCannotBeShown()
{
    ui->portCombo->setToolTip(QString::fromStdString(choice_.FieldNote(ui->portCombo->currentText().toStdString())));
}

void PortSettingsDialog::confirm()
{
    RunShowingErrors([this] {
        // In use from now on, also when it cannot be remembered: the error says so, and the dialog
        // stays open for another try or Anuluj.
        const Result<void> taken = takePort_(choice_.Chosen(ui->portCombo->currentText().toStdString()));
        if (!taken) {
            ShowErrorBox(taken.Error());
            return;
        }
        accept();
    });
}

void PortSettingsDialog::cancel()
{
    RunShowingErrors([this] { reject(); });
}
