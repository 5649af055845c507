// Starts a program and tells how long it took until its window titled TITLE was mapped on the X
// display, the outside view of "the window is shown", and until the program first drew into it,
// "the window's content is shown". The clock is read just before the fork and again as each event
// arrives, so the resolution is the event's delivery (well under 1 ms), not a polling interval.
//
// The first drawing is seen through the X server's DAMAGE extension: a damage object is made for
// every top-level window as it is created, before it can be drawn into, and the first damage
// event for the titled window, after its map, is the program's first paint reaching the screen.
//
// Usage: bench-map-watcher TITLE PROGRAM [ARGS...]
// Prints "<pid> <milliseconds to map> <window id> <milliseconds to first paint>" and leaves the
// program running; exits 1 after 30 s without both.

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

double NowMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string WindowName(xcb_connection_t* x, xcb_window_t window)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(x, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(x, cookie, nullptr), &std::free);
    if (!reply)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("Usage: bench-map-watcher TITLE PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    const std::string title = argv[1];
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> x(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(x.get())) {
        std::fputs("bench-map-watcher: cannot reach the X display\n", stderr);
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x.get())).data->root;
    const xcb_query_extension_reply_t* damageExtension = xcb_get_extension_data(x.get(), &xcb_damage_id);
    if (damageExtension == nullptr || !damageExtension->present) {
        std::fputs("bench-map-watcher: the X display has no DAMAGE extension\n", stderr);
        return 1;
    }
    // The extension answers only a client that has told it which version it speaks.
    std::free(xcb_damage_query_version_reply(
        x.get(), xcb_damage_query_version(x.get(), XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    const std::uint8_t damageNotify = damageExtension->first_event + XCB_DAMAGE_NOTIFY;

    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Checked, so that the selection is in force before the program starts.
    if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(x.get(), xcb_change_window_attributes_checked(
                                           x.get(), root, XCB_CW_EVENT_MASK, &mask)),
            &std::free);
        error) {
        std::fputs("bench-map-watcher: cannot watch the root window\n", stderr);
        return 1;
    }

    const double start = NowMs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[2], argv + 2);
        std::perror(argv[2]);
        std::_Exit(127);
    }
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    // Without a window manager every top-level window is a child of the root: its creation and
    // map are seen here.
    ::alarm(30);
    xcb_window_t shown = XCB_NONE;
    double mapped = 0;
    while (xcb_generic_event_t* raw = xcb_wait_for_event(x.get())) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
        const double now = NowMs();
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            // A window that is gone again by the time this arrives only makes an error event.
            const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event.get());
            xcb_damage_create(x.get(), xcb_generate_id(x.get()), created->window,
                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(x.get());
        } else if (type == XCB_MAP_NOTIFY && shown == XCB_NONE) {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            if (WindowName(x.get(), map->window) == title) {
                shown = map->window;
                mapped = now;
            }
        } else if (type == damageNotify && shown != XCB_NONE) {
            const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
            if (damage->drawable == shown) {
                std::printf("%d %.2f %u %.2f\n", static_cast<int>(pid), mapped - start, shown, now - start);
                std::fflush(stdout);
                return 0;
            }
        }
    }
    return 1;
}
