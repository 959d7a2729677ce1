/*
 * Builds startup notification ids for programs started on the user's behalf. On the xcb platform
 * it reads the X server's current time over a private connection, then joins the lowercased
 * application name, the process id, a running counter and that time. On other platforms, or when
 * no time can be had, the id is empty.
 */
#include "platform/qt/StartupId.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <atomic>
#include <memory>
#include <optional>

#ifdef LOOMIA_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <unistd.h>

namespace loomia {

namespace {

#ifdef LOOMIA_HAVE_XCB
// The X server's current time: a property change on a window of a separate
// connection (Qt reads the events of its own) reports it.
std::optional<xcb_timestamp_t> serverTime() {
    // The deleter calls xcb_disconnect on every return path, the error returns below included.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) {
        return std::nullopt;
    }
    xcb_connection_t* c = connection.get();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) {
        return std::nullopt;
    }
    // An input-only 1x1 window under the root that listens for changes to its own properties.
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    // Appending zero bytes leaves the property as it was but still makes the server send a
    // PropertyNotify stamped with the current time.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c);
    std::optional<xcb_timestamp_t> time;
    while (!time) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&free)> event(xcb_wait_for_event(c), &free);
        if (!event) {
            break; // the connection broke
        }
        // Masking off the top bit, which marks events sent by other clients, matches the notify
        // however it arrived.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            time = reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time;
        }
    }
    xcb_destroy_window(c, window);
    return time;
}
#endif

} // namespace

QString newStartupId() {
#ifdef LOOMIA_HAVE_XCB
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        return {};
    }
    if (const auto time = serverTime()) {
        // The atomic counter keeps ids distinct within the process, even for two made in the same
        // server millisecond on different threads.
        static std::atomic<int> counter = 0;
        return QStringLiteral("%1-%2-%3_TIME%4")
            .arg(QCoreApplication::applicationName().toLower())
            .arg(::getpid())
            .arg(++counter)
            .arg(*time);
    }
#endif
    return {};
}

} // namespace loomia
