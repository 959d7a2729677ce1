#pragma once

#include <QColor>

namespace loomia {

// The colours and radii every surface of the interface shares: a gold-orange
// accent on dark glass.
namespace GlassPalette {

// The contour and accent colour of the whole interface.
inline QColor goldOrange() {
    return QColor::fromRgbF(0.88f, 0.61f, 0.19f, 1.0f);
}
// The corner radius of the windows' glass surfaces.
inline constexpr qreal windowCornerRadius = 26;
// Contours of cards and windows.
inline constexpr qreal contourWidth = 1.25;

// The opaque fill of a work card.
inline QColor workFill() {
    return QColor::fromRgbF(0.105f, 0.115f, 0.125f, 1.0f);
}
// The fill of a mode badge.
inline QColor badgeOrange() {
    return QColor::fromRgbF(1.0f, 0.6f, 0.0f, 1.0f);
}
// The opaque window background that replaces glass when transparency is
// reduced (the interface is dark throughout).
inline QColor windowBackground() {
    return QColor(0x32, 0x32, 0x32);
}
// Dark ink on the gold and orange fills (prominent buttons, the chosen
// language, the mode badge's symbol).
inline QColor inkOnGold() {
    return QColor(0x1a, 0x12, 0x05);
}
// Primary and secondary foreground on the dark surfaces.
inline QColor primaryText() {
    return QColor(255, 255, 255);
}
inline QColor secondaryText() {
    return QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.55f);
}

} // namespace GlassPalette

} // namespace loomia
