#pragma once

#include <QImage>

namespace loomia {

// The tray icon's picture: the resource folder's "MenuBarRAR.png", else the
// "doc.zipper" symbol, else an empty image; always 22 x 22 and drawn in one
// colour (the tray's text colour) like the desktop's own tray symbols.
// Built anew on every use.
struct RARMenuIcon {
    static constexpr int side = 22;
    static QImage image();
};

} // namespace loomia
