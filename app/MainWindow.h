#pragma once

#include "ui/window/WindowDrag.h"

#include <QPainterPath>
#include <QWidget>

#include <memory>

namespace loomia {

class ArchiveModel;
class ContentView;
class WindowControlButton;

// The main window: frameless and translucent, cut to the two panes its
// content draws (the sidebar and, 4 to its right, the main column) with a
// gold contour along their inner edge.  Our own close, minimise and zoom
// buttons sit in the sidebar's top-left corner; empty areas move the
// window and its edges resize it through the window system.  Closing asks
// the coordinator, which decides.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(std::shared_ptr<ArchiveModel> model, QWidget* parent = nullptr);

    ContentView* content() const { return content_; }

    // The two panes of a window whose content fills `bounds`, each inset by
    // `inset`: the sidebar 190 wide with radius 22, the main column from 194
    // on with radius 26.
    static QPainterPath panes(const QRectF& bounds, qreal inset);
    // The contour's width in points at a device pixel ratio: one and a half
    // points rounded to whole pixels, at least one pixel.
    static qreal contourWidth(qreal scale);

Q_SIGNALS:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Qt::Edges edgesAt(const QPoint& position) const;
    void updateShape();

    ContentView* content_;
    QWidget* contour_;
    WindowControlButton* close_;
    WindowControlButton* minimise_;
    WindowControlButton* zoom_;
    WindowDrag drag_;
};

} // namespace loomia
