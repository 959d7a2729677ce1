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
    static void paint(QPainter& painter, const QPainterPath& shape, std::optional<QColor> tint,
                      const UiEnvironment& environment = UiEnvironment::current());
};

// The older, heads-up-display-like backdrop: a dark translucent fill.
struct LegacyGlassBackdrop {
    static void paint(QPainter& painter, const QPainterPath& shape);
};

} // namespace loomia
