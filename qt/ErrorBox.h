#pragma once

#include "platform/Error.h"

// The application's standard error box, with an error icon: what the desk says an error shows
// (ErrorBoxContentOf), its detail as the box's informative text.
void ShowErrorBox(const Error& error);

// Shows the error being handled; call it from a catch block.
void ShowCurrentError();
