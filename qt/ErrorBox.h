#pragma once

#include <QString>
#include <exception>

// The application's standard error box: the error's message under the application's name, with an
// error icon; an error that says why (a DetailedError) has that shown under the message.

// The message as the box shows it: a full stop is added when the last character sorts after ".".
QString ErrorBoxText(const QString& message);

// The message carried by an error, whatever was thrown.
QString ErrorMessage(std::exception_ptr error);

// Why the error happened, when the error says; otherwise empty.
QString ErrorDetail(std::exception_ptr error);

void ShowErrorBox(const QString& message, const QString& detail = {});

// Shows the error being handled; call it from a catch block.
void ShowCurrentError();
