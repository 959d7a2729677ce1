#include "app/RARMenuIcon.h"

#include "ui/style/ResourceFolder.h"
#include "ui/style/SymbolIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace loomia {

namespace {

// Keeps the picture's coverage and paints it in one colour.
QImage tinted(const QImage& picture, const QColor& color, qreal ratio) {
    const int pixels = static_cast<int>(std::ceil(RARMenuIcon::side * ratio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!picture.isNull()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, pixels, pixels), picture);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

QImage RARMenuIcon::image() {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QColor color = QGuiApplication::palette().color(QPalette::WindowText);
    QImage picture(QDir(ResourceFolder::images()).absoluteFilePath(QStringLiteral("MenuBarRAR.png")));
    if (picture.isNull()) {
        picture = SymbolIcon::image(QStringLiteral("doc.zipper"), QSize(side, side), color, ratio);
    }
    QImage result = tinted(picture, color, ratio);
    result.setText(QStringLiteral("Description"), QStringLiteral("Loomia"));
    return result;
}

} // namespace loomia
