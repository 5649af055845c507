#include "session/KeyTyping.h"
#include "session/KeyTypingText.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

struct KeymapFreer {
    void operator()(XkbDescPtr keymap) const { XkbFreeKeyboard(keymap, 0, True); }
};
using Keymap = std::unique_ptr<XkbDescRec, KeymapFreer>;

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The X errors our own requests cause, kept while a trap is set instead of ending the program, as
// Xlib's default handler does. Xlib has one handler for the whole process: errors of any other
// connection go on to the handler that was there before.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display)
    {
        XSync(display_, False);
        trapped_ = display_;
        caught_.reset();
        previous_ = XSetErrorHandler(&Catch);
    }
    ~ErrorTrap()
    {
        XSync(display_, False);
        XSetErrorHandler(previous_);
        trapped_ = nullptr;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // The first error of everything sent so far, in the X server's words; nothing when there was none.
    std::optional<Error> Caught() const
    {
        XSync(display_, False);
        if (!caught_)
            return std::nullopt;
        char words[256] = {};
        XGetErrorText(display_, caught_->error_code, words, sizeof words);
        Error error = CannotType("the X server answered: " + std::string(words));
        error.systemCode = caught_->error_code;
        return error;
    }

private:
    static int Catch(Display* display, XErrorEvent* error)
    {
        if (display != trapped_)
            return previous_ ? previous_(display, error) : 0;
        if (!caught_)
            caught_ = *error;
        return 0;
    }

    Display* display_;
    static inline Display* trapped_ = nullptr;
    static inline std::optional<XErrorEvent> caught_;
    static inline XErrorHandler previous_ = nullptr;
};

// A key that gives a character: its keycode, pressed with Shift or without.
struct Keystroke {
    KeyCode code;
    bool shift;
};

// The keysym the key `code` gives with the modifiers `mods` in keyboard group `group`, as a client
// reads it: the key's type picks the level, and a Caps Lock the type does not take into account
// makes a letter upper case.
KeySym KeysymOf(XkbDescPtr keymap, KeyCode code, unsigned mods, int group)
{
    unsigned taken = 0;
    KeySym keysym = NoSymbol;
    if (!XkbTranslateKeyCode(keymap, code, XkbBuildCoreState(mods, group), &taken, &keysym))
        return NoSymbol;
    if ((mods & LockMask) && !(taken & LockMask)) {
        KeySym lower = NoSymbol;
        KeySym upper = NoSymbol;
        XConvertCase(keysym, &lower, &upper);
        keysym = upper;
    }
    return keysym;
}

// The key that types `keysym` in the keyboard's present state (its group, Caps Lock and Num Lock),
// without Shift where one does. The layout decides: on AZERTY the digits need Shift, on a Cyrillic
// layout the Latin letters are on no key at all.
std::optional<Keystroke> KeyFor(XkbDescPtr keymap, const XkbStateRec& state, KeySym keysym)
{
    for (bool shift : {false, true}) {
        unsigned mods = state.locked_mods | (shift ? ShiftMask : 0);
        for (int code = keymap->min_key_code; code <= keymap->max_key_code; ++code) {
            if (KeysymOf(keymap, static_cast<KeyCode>(code), mods, state.group) == keysym)
                return Keystroke{static_cast<KeyCode>(code), shift};
        }
    }
    return std::nullopt;
}

// The first key that sets Shift.
std::optional<KeyCode> ShiftKey(Display* display)
{
    XModifierKeymap* modifiers = XGetModifierMapping(display);
    if (!modifiers)
        return std::nullopt;
    std::optional<KeyCode> key;
    for (int i = 0; i < modifiers->max_keypermod && !key; ++i) {
        KeyCode code = modifiers->modifiermap[ShiftMapIndex * modifiers->max_keypermod + i];
        if (code != 0)
            key = code;
    }
    XFreeModifiermap(modifiers);
    return key;
}

// Types through the display's XTEST extension, on a connection of its own, opened at the first
// Type. A character that no key gives in the present layout is put on a keycode that has no
// symbols, for as long as the typer lives: the window typed into reads each key's symbol from the
// map when the key's event reaches it, which can be after Type has returned, so taking the symbol
// off at once could lose it.
class XTestTyper final : public KeyTyper {
public:
    XTestTyper() = default;
    XTestTyper(const XTestTyper&) = delete;
    XTestTyper& operator=(const XTestTyper&) = delete;
    ~XTestTyper() override { GiveBackSpareKeys(); }

    std::string WhyCannotType() const override
    {
        // Xwayland gives XTEST, but its keys reach only the programs that run on Xwayland too.
        if (!Environment("WAYLAND_DISPLAY").empty() || Environment("XDG_SESSION_TYPE") == "wayland")
            return "W sesji Wayland system nie pozwala programom pisać w oknach innych programów.";
        if (Environment("DISPLAY").empty())
            return "Program nie działa w sesji X (zmienna DISPLAY jest pusta), więc nie ma okna, w którym "
                   "mógłby pisać.";
        return {};
    }

    Result<void> Type(std::string_view text, bool enter) override
    {
        if (std::string why = WhyCannotType(); !why.empty())
            return Failure(CannotType(std::move(why)));
        TRY(CheckTypable(text));
        // The printable ASCII keysyms are the characters' own codes.
        std::vector<KeySym> keysyms(text.begin(), text.end());
        if (enter)
            keysyms.push_back(XK_Return);

        Display* display = TRY(Connection());
        ErrorTrap trap(display);
        std::vector<Keystroke> strokes = TRY(Keystrokes(display, keysyms));
        if (std::optional<Error> error = trap.Caught())
            return Failure(*error);
        std::optional<KeyCode> shift;
        for (const Keystroke& stroke : strokes) {
            if (stroke.shift && !shift && !(shift = ShiftKey(display)))
                return Failure(CannotType("Na klawiaturze nie ma klawisza Shift."));
        }

        for (const Keystroke& stroke : strokes) {
            if (stroke.shift)
                XTestFakeKeyEvent(display, *shift, True, CurrentTime);
            XTestFakeKeyEvent(display, stroke.code, True, CurrentTime);
            XTestFakeKeyEvent(display, stroke.code, False, CurrentTime);
            if (stroke.shift)
                XTestFakeKeyEvent(display, *shift, False, CurrentTime);
        }
        if (std::optional<Error> error = trap.Caught())
            return Failure(*error);
        return {};
    }

private:
    Result<Display*> Connection()
    {
        if (display_)
            return display_.get();
        std::string name = Environment("DISPLAY");
        DisplayConnection display(XOpenDisplay(nullptr));
        if (!display)
            return Failure(CannotType("Nie można połączyć się z serwerem X „" + name + "”."));
        int event = 0;
        int error = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor))
            return Failure(CannotType("Serwer X „" + name +
                                      "” nie ma rozszerzenia XTEST, przez które program wpisuje kod."));
        int opcode = 0;
        major = XkbMajorVersion;
        minor = XkbMinorVersion;
        if (!XkbQueryExtension(display.get(), &opcode, &event, &error, &major, &minor))
            return Failure(CannotType("Serwer X „" + name +
                                      "” nie ma rozszerzenia XKEYBOARD, z którego program zna układ klawiatury."));
        display_ = std::move(display);
        return display_.get();
    }

    static Result<Keymap> ReadKeymap(Display* display)
    {
        Keymap keymap(XkbGetMap(display, XkbAllClientInfoMask, XkbUseCoreKbd));
        if (!keymap)
            return Failure(CannotType("Nie można odczytać układu klawiatury z serwera X."));
        return keymap;
    }

    // The key for each keysym in the layout of the moment, after putting those that no key gives on
    // spare keycodes. Types nothing.
    Result<std::vector<Keystroke>> Keystrokes(Display* display, const std::vector<KeySym>& keysyms)
    {
        Keymap keymap = TRY(ReadKeymap(display));
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        bool remapped = false;
        for (KeySym keysym : keysyms) {
            if (!KeyFor(keymap.get(), state, keysym)) {
                TRY(PutOnSpareKey(display, keymap.get(), keysym));
                remapped = true;
            }
        }
        if (remapped)
            keymap = TRY(ReadKeymap(display));
        std::vector<Keystroke> strokes;
        for (KeySym keysym : keysyms) {
            std::optional<Keystroke> stroke = KeyFor(keymap.get(), state, keysym);
            if (!stroke)
                return Failure(CannotType("Układ klawiatury nie pozwala wpisać znaku „" +
                                          std::string(XKeysymToString(keysym) ? XKeysymToString(keysym) : "?") +
                                          "”."));
            strokes.push_back(*stroke);
        }
        return strokes;
    }

    // Gives `keysym` to a keycode that has no symbols in `keymap` and is not already one of ours.
    Result<void> PutOnSpareKey(Display* display, XkbDescPtr keymap, KeySym keysym)
    {
        for (int code = keymap->max_key_code; code >= keymap->min_key_code; --code) {
            if (XkbKeyNumSyms(keymap, code) != 0 || spareKeys_.contains(static_cast<KeyCode>(code)))
                continue;
            // Both levels alike, so that Shift and Caps Lock change nothing. One symbol alone would
            // be made a lower and an upper case letter by the server.
            KeySym symbols[2] = {keysym, keysym};
            XChangeKeyboardMapping(display, code, 2, symbols, 1);
            XSync(display, False);
            spareKeys_.emplace(static_cast<KeyCode>(code), keysym);
            return {};
        }
        return Failure(CannotType("Układ klawiatury nie ma wolnego klawisza dla znaku, którego w nim brak."));
    }

    // Takes the symbols off the spare keycodes that still have only what Type put there (a new
    // layout set meanwhile has replaced them).
    void GiveBackSpareKeys()
    {
        if (!display_ || spareKeys_.empty())
            return;
        Display* display = display_.get();
        ErrorTrap trap(display);
        for (auto [code, keysym] : spareKeys_) {
            int width = 0;
            KeySym* symbols = XGetKeyboardMapping(display, code, 1, &width);
            bool ours = symbols && width >= 1 && symbols[0] == keysym;
            for (int i = 1; ours && i < width; ++i)
                ours = symbols[i] == keysym || symbols[i] == NoSymbol;
            if (symbols)
                XFree(symbols);
            if (ours) {
                KeySym none = NoSymbol;
                XChangeKeyboardMapping(display, code, 1, &none, 1);
            }
        }
        spareKeys_.clear();
    }

    DisplayConnection display_;
    std::map<KeyCode, KeySym> spareKeys_;
};

}  // namespace

std::unique_ptr<KeyTyper> SystemKeyTyper() { return std::make_unique<XTestTyper>(); }
