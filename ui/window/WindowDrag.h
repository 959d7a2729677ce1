#pragma once

#include <QPoint>

#include <optional>

class QMouseEvent;
class QWidget;

namespace loomia {

// Moves or resizes a frameless window through the window system once a
// left press on its background has become a drag.  Handing the window
// system a move at the press itself goes wrong for a click of a few
// milliseconds (a touchpad tap): the release comes before the window
// manager has taken the pointer, and the window then follows the pointer
// until the next click.
class WindowDrag {
public:
    // The pointer travels this far, in points, before a press becomes a drag.
    static constexpr int threshold = 3;

    // A left press on the background at `event`'s position; `edges` are the
    // edges a drag from there resizes (none: it moves the window).
    void press(const QMouseEvent& event, Qt::Edges edges);
    // The pointer moved: once it is `threshold` away from the press with the
    // left button still held, the window system takes over.  True when the
    // event belongs to a drag (pending or started).
    bool move(QWidget& window, const QMouseEvent& event);
    // The button came up: a press that never became a drag was a click.
    void release();
    bool pending() const { return pressedAt_.has_value(); }

private:
    std::optional<QPoint> pressedAt_;
    Qt::Edges edges_;
};

} // namespace loomia
