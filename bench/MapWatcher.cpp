// Starts a program and tells how long it took until its window titled TITLE was mapped on the X
// display: the outside view of "the window is shown". The clock is read just before the fork and
// again as the map event arrives, so the resolution is the event's delivery (well under 1 ms),
// not a polling interval.
//
// Usage: bench-map-watcher TITLE PROGRAM [ARGS...]
// Prints "<pid> <milliseconds> <window id>" and leaves the program running; exits 1 after 30 s without it.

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
    // Without a window manager every top-level window is a child of the root: its map is seen here.
    ::alarm(30);
    while (xcb_generic_event_t* raw = xcb_wait_for_event(x.get())) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
            continue;
        const double mapped = NowMs();
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
        if (WindowName(x.get(), map->window) == title) {
            std::printf("%d %.2f %u\n", static_cast<int>(pid), mapped - start, map->window);
            std::fflush(stdout);
            return 0;
        }
    }
    return 1;
}
