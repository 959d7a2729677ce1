#include "ui/components/SheetOverlay.h"

#include "ui/components/GlassCard.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/GlassPalette.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace loomia {

SheetOverlay::SheetOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    parent->installEventFilter(this);
    hide();
}

void SheetOverlay::present(QWidget* sheet) {
    close();
    sheet_ = sheet;
    sheet_->setParent(this);
    sheet_->show();
    place();
    show();
    raise();
    // Focus moves into the sheet so keys reach it and Escape reaches us.
    sheet_->setFocus(Qt::OtherFocusReason);
    if (!sheet_->hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
}

void SheetOverlay::close() {
    if (sheet_) {
        sheet_->hide();
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
    hide();
}

bool SheetOverlay::event(QEvent* event) {
    // Escape belongs to the sheet while it shows, before any shortcut of the
    // window behind it (such as closing a listing) can take it.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool SheetOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void SheetOverlay::place() {
    setGeometry(parentWidget()->rect());
    if (sheet_) {
        const QSize size = sheet_->sizeHint().boundedTo(rect().size() - QSize(24, 24));
        sheet_->setGeometry(
            QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }
}

void SheetOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 140));
    if (sheet_) {
        // Nothing is blurred here, so the sheet's translucent glass lies on an
        // opaque ground: the page behind must not show through its texts.
        const auto* card = qobject_cast<const GlassCard*>(sheet_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(sheet_->geometry()), card ? card->cornerRadius() : 0),
                         GlassPalette::windowBackground());
    }
}

void SheetOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT dismissed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SheetOverlay::mousePressEvent(QMouseEvent* event) {
    // Modal: clicks on the dimmed area go nowhere.
    event->accept();
}

} // namespace loomia
