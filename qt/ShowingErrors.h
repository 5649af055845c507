#pragma once

#include "qt/ErrorBox.h"

#include <utility>

// Every event handler runs through here. An error that escapes a handler is shown in the standard
// error box and the event loop goes on. It has to be caught before it reaches Qt: Qt's own frames
// are built without exception cleanups, so an error unwinding through them leaks the event and can
// leave a widget half-updated.
template <typename Handler>
void RunShowingErrors(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ShowCurrentError();
    }
}
