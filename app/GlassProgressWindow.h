#pragma once

#include "ui/style/WindowMeasures.h"
#include "ui/window/WindowDrag.h"

#include <QWidget>

namespace loomia {

// The compact progress window: frameless, translucent, 325 wide, not
// resizable, moved by dragging its background.  Escape asks to close it.  Its content draws the glass
// card; the coordinator sets its height.  Closing asks the coordinator.
class GlassProgressWindow final : public QWidget {
    Q_OBJECT
public:
    explicit GlassProgressWindow(QWidget* content, QWidget* parent = nullptr);

    static constexpr int contentWidth = WindowMeasures::compactWidth;

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Escape stops a running job or, once it ended, closes the window, as
    // its close button does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    WindowDrag drag_;
};

} // namespace loomia
