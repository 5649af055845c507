#include "qt/ErrorBox.h"

#include "platform/DetailedError.h"

#include <QApplication>
#include <QMessageBox>
#include <stdexcept>

QString ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

QString ErrorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString ErrorDetail(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DetailedError& e) {
        return QString::fromStdString(e.Detail());
    } catch (...) {
        return {};
    }
}

void ShowErrorBox(const QString& message, const QString& detail)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), ErrorBoxText(message),
                    QMessageBox::Ok);
    // Shown as it is: the full stop rule belongs to the message alone.
    if (!detail.isEmpty())
        box.setInformativeText(detail);
    box.exec();
}

void ShowCurrentError()
{
    const std::exception_ptr error = std::current_exception();
    ShowErrorBox(ErrorMessage(error), ErrorDetail(error));
}
