#include "ui/components/SheetOverlay.h"

#include "ui/components/GlassCard.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/GlassPalette.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace loomia {

SheetOverlay::SheetOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    parent->installEventFilter(this);
    // Focus can land behind the sheet without Tab: a click the window
    // system routes, a view that focuses one of its fields, the window
    // getting activated again.  It is taken back at once.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { takeBackFocus(now); });
    hide();
}

void SheetOverlay::setShape(std::function<QPainterPath()> shape) {
    shape_ = std::move(shape);
    update();
}

QPainterPath SheetOverlay::shape() const {
    if (shape_) {
        return shape_();
    }
    QPainterPath whole;
    whole.addRect(QRectF(rect()));
    return whole;
}

void SheetOverlay::present(QWidget* sheet) {
    close();
    sheet_ = sheet;
    sheet_->setParent(this);
    sheet_->show();
    place();
    show();
    raise();
    focusSheet(Qt::OtherFocusReason);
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
        // As large as the sheet asks, never beyond the room the window has:
        // a sheet that gets less scrolls inside.
        const QSize room = (rect().size() - QSize(2 * margin, 2 * margin)).expandedTo(QSize(0, 0));
        const QSize size = sheet_->sizeHint().boundedTo(sheet_->maximumSize()).boundedTo(room);
        sheet_->setGeometry(
            QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    }
}

QWidget* SheetOverlay::nextControl(QWidget* from, bool next) const {
    QWidget* candidate = from;
    for (;;) {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == from) {
            return nullptr;
        }
        if (sheet_->isAncestorOf(candidate) && candidate->isVisible() && candidate->isEnabled() &&
            (candidate->focusPolicy() & Qt::TabFocus) && !candidate->focusProxy()) {
            return candidate;
        }
    }
}

bool SheetOverlay::focusNextPrevChild(bool next) {
    if (!sheet_) {
        return QWidget::focusNextPrevChild(next);
    }
    QWidget* from = QApplication::focusWidget();
    if (!from || !isAncestorOf(from)) {
        from = this;
    }
    if (QWidget* control = nextControl(from, next)) {
        control->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
    // Tab never leaves the sheet, even when it has no control to go to.
    return true;
}

void SheetOverlay::focusSheet(Qt::FocusReason reason) {
    // The sheet's first control, or the overlay itself so that Escape
    // still reaches it.
    QWidget* control = sheet_ ? nextControl(this, true) : nullptr;
    (control ? control : static_cast<QWidget*>(this))->setFocus(reason);
}

void SheetOverlay::takeBackFocus(QWidget* focused) {
    if (!sheet_ || !isVisible() || !focused || focused == this || isAncestorOf(focused) ||
        focused->window() != window() || !inFront()) {
        return;
    }
    focusSheet(Qt::OtherFocusReason);
}

bool SheetOverlay::inFront() const {
    const QObjectList& siblings = parentWidget()->children();
    for (auto sibling = siblings.crbegin(); sibling != siblings.crend(); ++sibling) {
        const auto* overlay = qobject_cast<const SheetOverlay*>(*sibling);
        if (overlay && overlay->isVisible()) {
            return overlay == this;
        }
    }
    return false;
}

void SheetOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape(), QColor(0, 0, 0, 140));
    if (sheet_) {
        // Nothing is blurred here, so the sheet's translucent glass lies on an
        // opaque ground: the page behind must not show through its texts.
        const auto* card = qobject_cast<const GlassCard*>(sheet_);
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
