// Another program's window for the typing tests: on the display in DISPLAY it takes the keyboard
// focus and prints what each key pressed in it gives, as an ordinary Xlib program reads it
// (XLookupString, which follows changes of the keyboard map).
//
// Prints "ready WINDOW" once it has the focus, WINDOW its window's id in decimal. Then each key's
// text, Return as "<Return>" and any other key without text as "<keysym name>" (modifiers
// alone print nothing). A ClientMessage
// sent to its window ends a line: what was typed before it has all been printed.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "key-recorder: no display\n");
        return 1;
    }
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0);
    XSelectInput(display, window, KeyPressMask | StructureNotifyMask);
    XMapWindow(display, window);
    for (XEvent event; XNextEvent(display, &event) == 0;) {
        switch (event.type) {
        case MapNotify:
            XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
            XSync(display, False);
            std::printf("ready %lu\n", window);
            break;
        case MappingNotify:
            XRefreshKeyboardMapping(&event.xmapping);
            break;
        case KeyPress: {
            char text[16] = {};
            KeySym keysym = NoSymbol;
            int length = XLookupString(&event.xkey, text, sizeof text - 1, &keysym, nullptr);
            if (IsModifierKey(keysym))
                break;
            if (keysym == XK_Return)
                std::printf("<Return>");
            else if (length > 0)
                std::printf("%s", text);
            else if (const char* name = XKeysymToString(keysym))
                std::printf("<%s>", name);
            break;
        }
        case ClientMessage:
            std::printf("\n");
            break;
        }
        std::fflush(stdout);
    }
    return 0;
}
