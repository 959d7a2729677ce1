#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

namespace loomia::test {

// The widget drawn alone (children included, no window background) into a
// transparent image of its own size at `scale`.
QImage renderWidget(QWidget& widget, qreal scale = 1);

// True when every pixel of `image` inside `area` satisfies `test`.
template <class Test> bool allPixels(const QImage& image, const QRect& area, Test test) {
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (!test(image.pixelColor(x, y))) {
                return false;
            }
        }
    }
    return true;
}

// Gold-orange at any opacity over a dark ground: red well above green, green
// above blue.
bool looksGold(const QColor& color);
bool transparent(const QColor& color);

} // namespace loomia::test
