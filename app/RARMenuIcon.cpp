/*
 * Builds the tray picture from the resource PNG or, failing that, a symbol image. Two
 * single-colour copies are made in device pixels. The dark copy is stamped at every offset within
 * reach of the origin to form a rim, and the light copy is drawn on top. The device pixel ratio is
 * set on the result so Qt shows it at side points.
 */
#include "app/RARMenuIcon.h"

#include "ui/style/GlassPalette.h"
#include "ui/style/ResourceFolder.h"
#include "ui/style/SymbolIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <cmath>

namespace loomia {

namespace {

// Keeps the picture's coverage and paints it in one colour, in device pixels.
QImage tinted(const QImage& picture, const QColor& color, qreal ratio) {
    // The size is rounded up to whole device pixels; at ratio 1.5 this gives ceil(33) = 33.
    const int pixels = static_cast<int>(std::ceil(RARMenuIcon::side * ratio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!picture.isNull()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, pixels, pixels), picture);
        // SourceIn keeps only the alpha already drawn, so the fill recolours the picture's shape
        // and leaves everything outside it transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    return image;
}

} // namespace

QImage RARMenuIcon::image() {
    // With no QGuiApplication, the image is built at ratio 1.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QColor ink = GlassPalette::primaryText();
    QImage picture(QDir(ResourceFolder::images()).absoluteFilePath(QStringLiteral("MenuBarRAR.png")));
    if (picture.isNull()) {
        picture = SymbolIcon::image(QStringLiteral("doc.zipper"), QSize(side, side), ink, ratio);
    }
    // Light ink inside a dark rim: the panel may be light or dark, and
    // neither swallows both.
    const QImage glyph = tinted(picture, ink, ratio);
    const QImage rim = tinted(picture, QColor(0x16, 0x16, 0x16), ratio);
    QImage result(glyph.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        // Rim thickness in device pixels, at least 1. Ratio 1 gives 3 x 3 = 9 stamps, ratio 2
        // gives 5 x 5 = 25, and ratio 1.25 rounds to 1.
        const int reach = std::max(1, static_cast<int>(std::lround(ratio)));
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                painter.drawImage(QPoint(dx, dy), rim);
            }
        }
        painter.drawImage(QPoint(0, 0), glyph);
    }
    result.setDevicePixelRatio(ratio);
    result.setText(QStringLiteral("Description"), QStringLiteral("Loomia"));
    return result;
}

} // namespace loomia
