#pragma once

#include "ui/style/UiEnvironment.h"

#include <QColor>
#include <QPainterPath>

#include <optional>

class QPainter;

namespace loomia {

// The glass behind content, bounded by any shape (a rounded card, a
// capsule).  One of three renderings, chosen at every paint:
// reduced transparency gives the opaque window background; otherwise the
// glass material (tinted when a tint is given), or, for the legacy
// material, the painted backdrop clipped to the shape over the tint.
struct CompatibleGlassSurface {
    // How much of what lies behind shows through the glass material.
    enum class Body {
        // A control on a pane: the lighter glass, over the window's own pane.
        control,
        // A window's own pane, over other windows.  Nothing behind it is
        // blurred, so it lets only a trace of the desktop through: their
        // text must not read through the pane's own texts.
        pane,
    };
    static void paint(QPainter& painter, const QPainterPath& shape, std::optional<QColor> tint,
                      Body body = Body::control, const UiEnvironment& environment = UiEnvironment::current());
};

// The older, heads-up-display-like backdrop: a dark translucent fill.
struct LegacyGlassBackdrop {
    static void paint(QPainter& painter, const QPainterPath& shape);
};

} // namespace loomia
