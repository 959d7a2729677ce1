#pragma once

#include <QFont>

namespace loomia {

// The interface's text styles, in the application font's family at fixed
// pixel sizes (one point is one logical pixel).
enum class TextStyle {
    title,    // 26 bold: settings and work-area titles
    title2,   // 17 bold
    headline, // 13 semibold
    body,     // 13
    callout,  // 12
    caption,  // 10
};

QFont textFont(TextStyle style);
// The application font's family at `pixels`, with `weight`.
QFont textFont(qreal pixels, QFont::Weight weight = QFont::Normal);
// The system's fixed-pitch font at `pixels`.
QFont monospacedFont(qreal pixels, QFont::Weight weight = QFont::Normal);

} // namespace loomia
