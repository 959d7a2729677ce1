/*
 * A frameless, translucent top-level window that holds one content widget without margins at a
 * fixed size. It never closes by itself but reports each close through closeRequested, and
 * dragging with the left button moves it through WindowDrag.
 */
#include "app/GlassProgressWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace loomia {

GlassProgressWindow::GlassProgressWindow(QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Loomia"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // 124 is only the starting height; AppWindows::fitProgress sets the real size.
    setFixedSize(contentWidth, 124);
}

void GlassProgressWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open, and the owner decides instead; the close() from
    // Escape arrives here too.
    event->ignore();
    Q_EMIT closeRequested();
}

void GlassProgressWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GlassProgressWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // A left press starts a possible drag and is consumed; other buttons go on to QWidget.
        drag_.press(*event, {});
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void GlassProgressWindow::mouseMoveEvent(QMouseEvent* event) {
    // move reports whether a drag is under way; otherwise the event is handled normally.
    if (drag_.move(*this, *event)) {
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void GlassProgressWindow::mouseReleaseEvent(QMouseEvent* event) {
    // Any release ends the drag, whichever button it was.
    drag_.release();
    QWidget::mouseReleaseEvent(event);
}

} // namespace loomia
