#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace loomia {

// The monochrome symbols of the interface, looked up by the symbol names the
// views use ("archivebox", "xmark.circle.fill", ...) and painted in one
// colour.  Every name a view uses is in names(); a test checks that each
// has its picture, so a missing one fails there and never shows as a blank.
struct SymbolIcon {
    // Every symbol name the interface uses.
    static const QStringList& names();
    static bool exists(const QString& name);
    // The symbol fitted into `size` logical pixels at `devicePixelRatio`,
    // painted in `color`; a null image for an unknown name.
    static QImage image(const QString& name, QSize size, const QColor& color, qreal devicePixelRatio = 1);
    // An icon for buttons and menus, in `color` (normal) and its faded form
    // (disabled).
    static QIcon icon(const QString& name, const QColor& color);
    // Paints the symbol into `target` (logical coordinates) of the painter's
    // device, at that device's pixel ratio.
    static void paint(class QPainter& painter, const QString& name, const QRectF& target,
                      const QColor& color);
};

} // namespace loomia
