#include "platform/qt/XdndDropEnd.h"

#include "platform/qt/XcbConnection.h"

#include <QCoreApplication>

#if defined(LOOMIA_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace loomia {

XdndDropEnd::XdndDropEnd(std::function<void()> finished) : finished_(std::move(finished)) {
    if (xcb_connection_t* connection = Xcb::connection()) {
        atom_ = Xcb::atom(connection, "XdndFinished");
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

XdndDropEnd::~XdndDropEnd() {
    if (atom_ != 0 && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool XdndDropEnd::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) {
#if defined(LOOMIA_HAVE_XCB)
    if (atom_ != 0 && eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
            reinterpret_cast<const xcb_client_message_event_t*>(event)->type == atom_ && finished_) {
            finished_();
        }
    }
#else
    (void)eventType;
    (void)message;
#endif
    return false; // Qt ends its side of the drop as usual
}

} // namespace loomia
