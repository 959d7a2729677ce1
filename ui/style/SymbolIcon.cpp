/*
 * Paints the interface's monochrome SVG symbols from the Qt resource path :/symbols/<name>.svg in
 * a single colour. image() does the real work: it renders the SVG into a transparent bitmap at
 * device resolution and then recolours what was drawn. paint() draws that bitmap at a painter's
 * pixel ratio. icon() wraps the name and colour in an engine that calls both on demand, so no
 * pixmap is fixed when the icon is made. names() lists the symbols the views use, and exists()
 * checks a name against the resources.
 */
#include "ui/style/SymbolIcon.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <utility>
#include <vector>

namespace loomia {

namespace {

QString resourcePath(const QString& name) {
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

// Renders at the requested size and colour every time it is asked, so the
// icon stays sharp at any scale and follows the enabled state.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString name, QColor color) : name_(std::move(name)), color_(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color = color_;
        if (mode == QIcon::Disabled) {
            // Disabled symbols keep 35% of the colour's alpha, so an opaque colour draws at alpha
            // 0.35; scaledPixmap applies the same factor.
            color.setAlphaF(color.alphaF() * 0.35f);
        }
        SymbolIcon::paint(*painter, name_, rect, color);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        // Kept per size, mode and scale: a list paints the same symbol in
        // every row it shows.
        const Key key{size, mode, scale};
        // A linear search over the cache; the key compares size, mode and scale, and the on/off
        // state is not part of it.
        for (const auto& [known, pixmap] : rendered_) {
            if (known == key) {
                return pixmap;
            }
        }
        QColor color = color_;
        if (mode == QIcon::Disabled) {
            color.setAlphaF(color.alphaF() * 0.35f);
        }
        QPixmap pixmap = QPixmap::fromImage(SymbolIcon::image(name_, size, color, scale));
        rendered_.emplace_back(key, pixmap);
        return pixmap;
    }
    // The copy starts with an empty cache.
    QIconEngine* clone() const override { return new SymbolIconEngine(name_, color_); }

private:
    struct Key {
        QSize size;
        QIcon::Mode mode;
        qreal scale;
        bool operator==(const Key&) const = default;
    };

    QString name_;
    QColor color_;
    std::vector<std::pair<Key, QPixmap>> rendered_;
};

} // namespace

const QStringList& SymbolIcon::names() {
    static const QStringList list{
        "archivebox",
        "tray.and.arrow.down",
        "list.bullet.rectangle",
        "checkmark.shield",
        "slider.horizontal.3",
        "info.circle",
        "lock.shield",
        "folder",
        "folder.badge.gearshape",
        "magnifyingglass",
        "xmark",
        "xmark.circle.fill",
        "chevron.left",
        "chevron.right",
        "checklist",
        "list.number",
        "square.split.2x2",
        "hourglass",
        "circle.fill",
        "plus.circle",
        "checkmark.circle",
        "checkmark.circle.fill",
        "trash",
        "square.and.arrow.down",
        "sparkles",
        "doc.text",
        "chart.bar",
        "menubar.rectangle",
        "power",
        "arrow.triangle.2.circlepath",
        "doc.zipper",
    };
    return list;
}

bool SymbolIcon::exists(const QString& name) {
    return QFile::exists(resourcePath(name));
}

QImage SymbolIcon::image(const QString& name, QSize size, const QColor& color, qreal devicePixelRatio) {
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid() || size.isEmpty()) {
        return {};
    }
    // Rounds up so the bitmap covers the whole logical size: 17×17 at ratio 1.5 is 25.5 and
    // becomes 26×26 pixels.
    const QSize pixels(static_cast<int>(std::ceil(size.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(size.height() * devicePixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Fit the symbol's square into the target, keeping its proportions.
        const QSizeF box = renderer.viewBoxF().size().scaled(QSizeF(pixels), Qt::KeepAspectRatio);
        // Centres the fitted box: a 20×16 view box in 24×24 pixels scales to 24×19.2 and sits 2.4
        // pixels down.
        const QRectF target((pixels.width() - box.width()) / 2, (pixels.height() - box.height()) / 2,
                            box.width(), box.height());
        renderer.render(&painter, target);
        // Monochrome: keep the drawn coverage, take the colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    // With the ratio set, drawImage draws the bitmap at its logical size.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QIcon SymbolIcon::icon(const QString& name, const QColor& color) {
    return QIcon(new SymbolIconEngine(name, color));
}

void SymbolIcon::paint(QPainter& painter, const QString& name, const QRectF& target, const QColor& color) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // toSize() rounds the target to whole logical pixels; an empty size or unknown name yields a
    // null image and nothing is drawn.
    const QImage picture = image(name, target.size().toSize(), color, ratio);
    if (!picture.isNull()) {
        painter.drawImage(target.topLeft(), picture);
    }
}

} // namespace loomia
