#include "EnvironmentPreview.h"

#include <QImage>
#include <QPainter>

namespace loomia::screens {

EnvironmentPreview::EnvironmentPreview(QWidget* content, UiEnvironment environment, QWidget* parent)
    : QWidget(parent), content_(content), environment_(environment) {
    content_->setAttribute(Qt::WA_DontShowOnScreen);
    content_->show();
    content_->adjustSize();
    setFixedSize(content_->size());
}

QSize EnvironmentPreview::sizeHint() const {
    return content_->size();
}

void EnvironmentPreview::paintEvent(QPaintEvent*) {
    const UiEnvironment previous = UiEnvironment::current();
    UiEnvironment::override(environment_);
    // Drawn into an image of its own first: a widget's render cannot run
    // inside the paint of another widget's render.
    const qreal ratio = devicePixelRatioF();
    QImage image(content_->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    content_->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    UiEnvironment::override(previous);
    QPainter painter(this);
    painter.drawImage(QPoint(), image);
}

} // namespace loomia::screens
