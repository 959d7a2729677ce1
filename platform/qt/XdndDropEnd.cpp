/*
 * Listens on this application's X connection for XdndFinished client messages and hands the
 * callback the target window and whether it accepted. The filter is installed only when an X
 * connection exists, and a non-zero atom_ records that it was.
 */
#include "platform/qt/XdndDropEnd.h"

#include "platform/qt/XcbConnection.h"

#include <QCoreApplication>

#if defined(LOOMIA_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace loomia {

XdndDropEnd::XdndDropEnd(Finished finished) : finished_(std::move(finished)) {
    if (xcb_connection_t* connection = Xcb::connection()) {
        atom_ = Xcb::atom(connection, "XdndFinished");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

XdndDropEnd::~XdndDropEnd() {
    // The application object may already be gone when this is destroyed, and with no atom the
    // filter was never installed.
    if (atom_ != 0 && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool XdndDropEnd::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
#if defined(LOOMIA_HAVE_XCB)
    if (atom_ != 0 && eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // The mask clears the bit X sets on events sent by another client, which is how a drop
        // target's XdndFinished arrives; bit 0 of the second word is the accept flag.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && client->type == atom_ && finished_) {
            finished_(client->data.data32[0], (client->data.data32[1] & 1) != 0);
        }
    }
#else
    (void)eventType;
    (void)message;
#endif
    return false; // Qt ends its side of the drop as usual
}

} // namespace loomia
