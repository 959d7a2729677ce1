/*
 * Holds a left press until the pointer has moved far enough, then hands the window to the window
 * system as a move or an edge resize, once per press.
 */
#include "ui/window/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace loomia {

void WindowDrag::press(const QMouseEvent& event, Qt::Edges edges) {
    pressedAt_ = event.globalPosition().toPoint();
    edges_ = edges;
}

bool WindowDrag::move(QWidget& window, const QMouseEvent& event) {
    if (!pressedAt_) {
        return false;
    }
    if (!(event.buttons() & Qt::LeftButton)) {
        // The release went elsewhere (a popup took it): no drag.
        pressedAt_.reset();
        return false;
    }
    // Manhattan distance: moving 2 right and 0 down keeps the press pending, and the event still
    // counts as part of the drag.
    if ((event.globalPosition().toPoint() - *pressedAt_).manhattanLength() < threshold) {
        return true;
    }
    pressedAt_.reset();
    if (QWindow* handle = window.windowHandle()) {
        if (edges_) {
            handle->startSystemResize(edges_);
        } else {
            handle->startSystemMove();
        }
    }
    return true;
}

void WindowDrag::release() {
    pressedAt_.reset();
}

} // namespace loomia
