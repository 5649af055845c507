/*
 * Puts an error in a modal message box and returns once it is dismissed; an exception being
 * handled is first turned into an Error, then shown likewise.
 */
#include "qt/ErrorBox.h"

#include "desk/ErrorBoxContent.h"

#include <QMessageBox>
#include <exception>

void ShowErrorBox(const Error& error)
{
    const ErrorBoxContent content = ErrorBoxContentOf(error);
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(content.title),
                    QString::fromStdString(content.message), QMessageBox::Ok);
    if (!content.detail.empty())
        box.setInformativeText(QString::fromStdString(content.detail));
    box.exec();
}

void ShowCurrentError()
{
    ShowErrorBox(CaughtError(std::current_exception()));
}
