/*
 * Lets X11 helpers use the connection Qt already opened and intern atoms on it. When built without
 * xcb, both functions return null or zero.
 */
#include "platform/qt/XcbConnection.h"

#include <QGuiApplication>

#if defined(LOOMIA_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace loomia::Xcb {

xcb_connection_t* connection() {
#if defined(LOOMIA_HAVE_XCB)
    // qGuiApp is null before a QGuiApplication exists.
    if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
#else
    return nullptr;
#endif
}

std::uint32_t atom(xcb_connection_t* connection, const QByteArray& name) {
#if defined(LOOMIA_HAVE_XCB)
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()),
        nullptr);
    // only_if_exists is 0, so a missing atom is created. A failed request gives a null reply and
    // XCB_ATOM_NONE, and the reply must be released with free.
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
#else
    (void)connection;
    (void)name;
    return 0;
#endif
}

} // namespace loomia::Xcb
