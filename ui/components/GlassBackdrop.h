#pragma once

#include <QWidget>

namespace loomia {

// The glass behind a whole pane (the main window's main column): a glass
// card of the window radius without contour.  It never takes a click.
class GlassBackdrop final : public QWidget {
    Q_OBJECT
public:
    explicit GlassBackdrop(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace loomia
