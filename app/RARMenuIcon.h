#pragma once

#include <QImage>

namespace loomia {

// The tray icon's picture: the resource folder's "MenuBarRAR.png", else the
// "doc.zipper" symbol, else an empty image; always 22 x 22, the picture's
// shape in light ink with a dark rim so it reads on light and dark panels.
// Built anew on every use.
struct RARMenuIcon {
    static constexpr int side = 22;
    static QImage image();
};

} // namespace loomia
