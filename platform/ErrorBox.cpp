/*
 * Turns a message or a caught exception into a modal error box. ShowCurrentError chains the other
 * steps: the exception becomes text, the text gets its closing full stop, and the box blocks until
 * it is dismissed.
 */
#include "platform/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <stdexcept>

QString ErrorBoxText(const QString& message)
{
    // back() needs a non-empty string. Letters and digits sort after ".", so "Disk full" becomes
    // "Disk full.", while a message that already ends in "." is left alone.
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

QString ErrorMessage(std::exception_ptr error)
{
    // An exception_ptr gives no access to what it holds; rethrowing it lets the catch clauses sort
    // it by type. The pointer must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void ShowErrorBox(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), ErrorBoxText(message),
                    QMessageBox::Ok);
    box.exec();
}

void ShowCurrentError() { ShowErrorBox(ErrorMessage(std::current_exception())); }
