#include "settings/Unit2.h"

#include "link/PortState.h"
#include "platform/EventHandler.h"
#include "platform/FormAppearance.h"
#include "platform/SerialPortList.h"
#include "settings/Settings.h"

#include <QShowEvent>
#include <utility>

TForm2* Form2 = nullptr;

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

void TForm2::ShowModal()
{
    CentreOnScreen(*this);
    exec();
}

void TForm2::ListPortsFrom(std::filesystem::path ttyClassFolder)
{
    ttyClassFolder_ = std::move(ttyClassFolder);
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
        ComboBox1->setEditText(QString::fromStdString(PortName));
        FillPortList();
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
    for (const std::string& port : *ports)
        ComboBox1->addItem(QString::fromStdString(port));
    ComboBox1->setEditText(text);
}

void TForm2::SpeedButton1Click()
{
    RunHandler([this] {
        PortName = ComboBox1->currentText().toStdString();
        SaveSettings(settingsFile_);
        accept();
    });
}

void TForm2::SpeedButton2Click()
{
    RunHandler([this] { reject(); });
}
