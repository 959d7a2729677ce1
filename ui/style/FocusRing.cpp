#include "ui/style/FocusRing.h"

#include "ui/style/ContinuousShape.h"
#include "ui/style/GlassPalette.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

namespace loomia {

namespace {

// Whether the keyboard moved the focus last.  The ring is for a person
// moving with Tab: the control a window focuses when it opens, the focus
// left where it was by a click on a control that takes none, and the focus
// Qt moves on when a click hides the focused control show no ring.
class KeyboardFocus : public QObject {
public:
    bool shown() const { return shown_; }

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            keyboardSinceClick_ = false;
            show(false);
            break;
        case QEvent::KeyPress: {
            keyboardSinceClick_ = true;
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                show(true);
            }
            break;
        }
        case QEvent::FocusIn:
            switch (static_cast<QFocusEvent*>(event)->reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
                show(keyboardSinceClick_ || shown_);
                break;
            case Qt::MouseFocusReason:
                show(false);
                break;
            default: // a window or popup giving the focus back keeps what was
                break;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void show(bool shown) {
        if (shown_ != shown) {
            shown_ = shown;
            if (QWidget* focused = QApplication::focusWidget()) {
                focused->update();
            }
        }
    }

    bool shown_ = false;
    bool keyboardSinceClick_ = true;
};

const KeyboardFocus& keyboardFocus() {
    static KeyboardFocus* const tracker = [] {
        auto* made = new KeyboardFocus; // owned by the application
        made->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(made);
        return made;
    }();
    return *tracker;
}

} // namespace

void FocusRing::paint(QPainter& painter, const QWidget& widget, const QRectF& shape, qreal radius) {
    if (widget.hasFocus()) {
        paint(painter, shape, radius);
    }
}

void FocusRing::paint(QPainter& painter, const QRectF& shape, qreal radius) {
    if (!keyboardFocus().shown()) {
        return;
    }
    QColor separation = GlassPalette::workFill();
    separation.setAlphaF(0.9f);
    strokeInnerContour(painter, shape.adjusted(width, width, -width, -width), std::max(radius - width, 0.0),
                       separation, 1);
    strokeInnerContour(painter, shape, radius, GlassPalette::goldOrange(), width);
}

} // namespace loomia
