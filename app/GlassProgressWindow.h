#pragma once

#include "ui/style/WindowMeasures.h"

#include <QWidget>

namespace loomia {

// The compact progress window: frameless, translucent, 325 wide, not
// resizable, moved by dragging its background.  Its content draws the glass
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
};

} // namespace loomia
