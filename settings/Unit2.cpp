#include "settings/Unit2.h"

#include "platform/EventHandler.h"
#include "platform/FormAppearance.h"
#include "platform/SerialPortList.h"
#include "settings/Settings.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QScrollBar>
#include <QShowEvent>
#include <algorithm>
#include <utility>

TForm2::TForm2(std::filesystem::path settingsFile, QWidget* parent)
    : QDialog(parent), settingsFile_(std::move(settingsFile))
{
    setupUi(this);
    setFont(WithFallback(font(), QFont::SansSerif));
    // The label sizes itself to its caption, as it did in the form's designer; the substitute
    // face is wider than the one the form was laid out with.
    Label1->adjustSize();
    // A title but no title-bar buttons: "OK" and "Anuluj" are the ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(minimumSize());
}

std::string TForm2::ShowModal(std::string portName)
{
    portName_ = std::move(portName);
    CentreOnScreen(*this);
    exec();
    return portName_;
}

void TForm2::ListPortsFrom(std::filesystem::path ttyClassFolder, std::filesystem::path byIdFolder)
{
    ttyClassFolder_ = std::move(ttyClassFolder);
    byIdFolder_ = std::move(byIdFolder);
}

void TForm2::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TForm2::FormShow()
{
    RunHandler([this] {
        ComboBox1->setEditText(QString::fromStdString(portName_));
        FillPortList();
        // Typing replaces the remembered name rather than adding to its end.
        ComboBox1->lineEdit()->selectAll();
        ComboBox1->setFocus();
    });
}

void TForm2::FillPortList()
{
    const auto ports = ListSerialPorts(ttyClassFolder_);
    if (!ports)
        return;

    // Refilling an editable combo box replaces its text with the first entry; the text must stay.
    const QString text = ComboBox1->currentText();
    ComboBox1->clear();
    // The combo box is narrower than most names; the tooltip shows an entry in full.
    for (const std::string& port : *ports) {
        const QString name = QString::fromStdString(port);
        ComboBox1->addItem(name);
        ComboBox1->setItemData(ComboBox1->count() - 1, name, Qt::ToolTipRole);
    }
    // Kernel numbers follow the order of plugging in; the lasting names find the same adapter again.
    for (const StableSerialName& stable : ListStableSerialNames(*ports, byIdFolder_)) {
        const QString name = QString::fromStdString(stable.path);
        ComboBox1->addItem(name);
        ComboBox1->setItemData(ComboBox1->count() - 1,
                               name + QStringLiteral(" → ") + QString::fromStdString(stable.device),
                               Qt::ToolTipRole);
    }
    ComboBox1->setEditText(text);
    WidenDropDownToItsEntries();
}

void TForm2::WidenDropDownToItsEntries()
{
    // The box itself keeps its size in the form; only the list that drops down grows, so that a
    // long name is read whole rather than cut to its last characters.
    QAbstractItemView* list = ComboBox1->view();
    const int widest = list->sizeHintForColumn(0);
    const int chrome = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(std::max(ComboBox1->width(), widest + chrome));
}

void TForm2::SpeedButton1Click()
{
    RunHandler([this] {
        // In use from now on, also when it cannot be remembered: the error says so, and the
        // dialog stays open for another try or Anuluj.
        portName_ = ComboBox1->currentText().toStdString();
        SaveSettings(settingsFile_, portName_);
        accept();
    });
}

void TForm2::SpeedButton2Click()
{
    RunHandler([this] { reject(); });
}
