#pragma once

#include <QString>
#include <exception>

// The application's standard error box: the error's message under the application's name, with an
// error icon.

// The message as the box shows it: a full stop is added when the last character sorts after ".".
QString ErrorBoxText(const QString& message);

// The message carried by an error, whatever was thrown.
QString ErrorMessage(std::exception_ptr error);

void ShowErrorBox(const QString& message);

// Shows the error being handled; call it from a catch block.
void ShowCurrentError();
