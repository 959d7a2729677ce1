#pragma once

#include <QByteArray>

#include <cstdint>

struct xcb_connection_t;

namespace loomia::Xcb {

// This application's X server connection; null when it does not run on X11
// or was built without xcb.
xcb_connection_t* connection();

// The atom of that name (0 when it cannot be had).
std::uint32_t atom(xcb_connection_t* connection, const QByteArray& name);

} // namespace loomia::Xcb
