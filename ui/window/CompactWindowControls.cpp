#include "ui/window/CompactWindowControls.h"

#include "ui/style/SymbolIcon.h"

#include <QPainter>

namespace loomia {

namespace {

QColor kindColor(WindowControlButton::Kind kind) {
    switch (kind) {
    case WindowControlButton::Kind::close:
        return QColor(0xff, 0x5f, 0x57);
    case WindowControlButton::Kind::minimise:
        return QColor(0xfe, 0xbc, 0x2e);
    case WindowControlButton::Kind::zoom:
        return QColor(0x28, 0xc8, 0x40);
    }
    return Qt::gray;
}

QString kindName(WindowControlButton::Kind kind) {
    switch (kind) {
    case WindowControlButton::Kind::close:
        return QStringLiteral("close");
    case WindowControlButton::Kind::minimise:
        return QStringLiteral("minimise");
    case WindowControlButton::Kind::zoom:
        return QStringLiteral("zoom");
    }
    return {};
}

} // namespace

WindowControlButton::WindowControlButton(Kind kind, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
    setFixedSize(14, 14);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(kindName(kind));
}

void WindowControlButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void WindowControlButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void WindowControlButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The buttons are 12 across inside their 14-point cell, as title-bar
    // buttons are; disabled ones are a neutral grey.
    const QRectF dot(1, 1, 12, 12);
    const QColor fill = isEnabled() ? kindColor(kind_) : QColor::fromRgbF(1, 1, 1, 0.18f);
    painter.setPen(QPen(isEnabled() ? fill.darker(125) : QColor::fromRgbF(1, 1, 1, 0.12f), 0.5));
    painter.setBrush(isDown() ? fill.darker(115) : fill);
    painter.drawEllipse(dot.adjusted(0.25, 0.25, -0.25, -0.25));
    if (hovered_ && isEnabled() && kind_ == Kind::close) {
        SymbolIcon::paint(painter, QStringLiteral("xmark"), dot.adjusted(2.5, 2.5, -2.5, -2.5),
                          QColor(0x4d, 0x00, 0x00, 0xcc));
    }
}

CompactWindowControls::CompactWindowControls(QWidget* parent)
    : QWidget(parent), close_(new WindowControlButton(WindowControlButton::Kind::close, this)),
      minimise_(new WindowControlButton(WindowControlButton::Kind::minimise, this)),
      zoom_(new WindowControlButton(WindowControlButton::Kind::zoom, this)) {
    setFixedSize(58, 14);
    setAttribute(Qt::WA_TranslucentBackground);
    close_->move(0, 0);
    minimise_->move(20, 0);
    zoom_->move(40, 0);
    minimise_->setEnabled(false);
    zoom_->setEnabled(false);
    connect(close_, &QAbstractButton::clicked, this, &CompactWindowControls::closePanel);
}

void CompactWindowControls::closePanel() {
    if (QWidget* top = window(); top && top != this) {
        top->close();
    }
}

} // namespace loomia
