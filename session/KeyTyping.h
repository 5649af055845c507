#pragma once

// Typing into the window that has the keyboard focus, as if from the keyboard: on Linux through
// the X server's XTest extension, on Windows through SendInput.

#include "platform/Result.h"

#include <memory>
#include <string>
#include <string_view>

class KeyTyper {
public:
    virtual ~KeyTyper() = default;

    // Empty when typing can work in this session; otherwise why it cannot, in Polish, one sentence
    // for a menu item's tooltip (a Wayland session lets no program type into another's window; a
    // program outside any X session has no window to type into). Told from the session alone,
    // without connecting anywhere: an X server that turns out to lack what typing needs is said by
    // Type's error.
    virtual std::string WhyCannotType() const = 0;

    // Types `text` (printable ASCII: a code's digits, letters and comma), and then presses Enter
    // when `enter`, into the window that has the keyboard focus now, in whatever keyboard layout is
    // set. An error says why nothing, or not all, was typed; its detail is one Polish sentence when
    // the reason is this session's, not the system's answer to a call.
    virtual Result<void> Type(std::string_view text, bool enter) = 0;
};

// The session's own typer. Connects to the display only when first asked to type.
std::unique_ptr<KeyTyper> SystemKeyTyper();
