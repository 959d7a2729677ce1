/*
 * Builds the frameless, translucent main window around a ContentView and places a gold contour and
 * three window buttons inside that content. The contour takes no clicks. The pane outline comes
 * from windowPanes, which serves both the contour's painting and the window mask used when
 * transparency is reduced. resizeEvent refreshes both. Presses that no child takes go to drag_,
 * which receives the edges under the pointer from edgesAt. Mouse moves set the matching resize
 * cursor, and a close is turned into closeRequested instead of closing the window.
 */
#include "app/MainWindow.h"

#include "model/ArchiveModel.h"
#include "ui/binding/ModelBinding.h"
#include "ui/main/ContentView.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/UiEnvironment.h"
#include "ui/style/WindowMeasures.h"
#include "ui/style/WindowPanes.h"
#include "ui/window/CompactWindowControls.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace loomia {

namespace {

// Width in pixels of the band along each side where a press resizes instead of moves; edgesAt
// applies it to both axes.
constexpr int resizeMargin = 6;

// The gold outline of the panes, in front of everything, taking no clicks.
class PaneContour final : public QWidget {
public:
    explicit PaneContour(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("paneContour"));
        // The contour covers all of the content, so it must let clicks through to the widgets
        // beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The stroke is centred on the path, so insetting the path by half the width keeps the
        // whole line inside rect() instead of clipping its outer half.
        const qreal width = MainWindow::contourWidth(devicePixelRatioF());
        painter.setPen(QPen(GlassPalette::goldOrange(), width));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(MainWindow::panes(rect(), width / 2));
    }
};

} // namespace

MainWindow::MainWindow(std::shared_ptr<ArchiveModel> model, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), content_(new ContentView(model)),
      // The contour and the window buttons lie inside the content, in
      // front of its panes and behind its sheets.
      contour_(new PaneContour(content_)),
      close_(new WindowControlButton(WindowControlButton::Kind::close, content_)),
      minimise_(new WindowControlButton(WindowControlButton::Kind::minimise, content_)),
      zoom_(new WindowControlButton(WindowControlButton::Kind::zoom, content_)) {
    setWindowTitle(QStringLiteral("Loomia"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    setMinimumSize(WindowMeasures::mainMinimumSize);
    resize(WindowMeasures::mainDefaultSize);

    // In the sidebar's top-left corner, above its content.
    close_->move(18, 18);
    minimise_->move(38, 18);
    zoom_->move(58, 18);
    // The buttons' names follow the interface language.
    auto* binding = new ModelBinding(model, this);
    // Gives all three buttons the current language; it runs once at the end of construction and
    // again whenever the binding reports a language change.
    const auto nameButtons = [this, model] {
        for (WindowControlButton* button : {close_, minimise_, zoom_}) {
            button->setLanguage(model->language.get());
        }
    };
    connect(binding, &ModelBinding::changed, this, [model, nameButtons](const ChangedProperties& changed) {
        if (changed.contains(model->language)) {
            nameButtons();
        }
    });
    nameButtons();
    connect(close_, &QAbstractButton::clicked, this, &QWidget::close);
    connect(minimise_, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(zoom_, &QAbstractButton::clicked, this,
            [this] { isMaximized() ? showNormal() : showMaximized(); });
    for (QWidget* control : {static_cast<QWidget*>(close_), static_cast<QWidget*>(minimise_),
                             static_cast<QWidget*>(zoom_), contour_}) {
        content_->putBehindSheets(control);
    }
}

QPainterPath MainWindow::panes(const QRectF& bounds, qreal inset) {
    return windowPanes(bounds, inset);
}

qreal MainWindow::contourWidth(qreal scale) {
    // Halves round away from zero, as std::round does.
    return std::max(std::round(1.5 * scale), 1.0) / scale;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The coordinator decides what closing means and hides the window itself.
    event->ignore();
    Q_EMIT closeRequested();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The contour paints over its own rect(), so it must be given the content's new size on every
    // resize; the mask is then recomputed for the new size.
    contour_->setGeometry(content_->rect());
    updateShape();
}

void MainWindow::updateShape() {
    // Without a compositor the window cannot be translucent: cut it instead.
    if (UiEnvironment::current().reduceTransparency) {
        // The panes with no inset, flattened to an integer polygon, become the mask; pixels
        // outside them are neither drawn nor clickable.
        setMask(QRegion(panes(rect(), 0).toFillPolygon().toPolygon()));
    } else {
        clearMask();
    }
}

// The left edge is tested before the right and the top before the bottom, so at most one edge per
// axis is set. For a width of 800: x = 3 gives Left, x = 794 gives Right, and x = 793 gives none.
Qt::Edges MainWindow::edgesAt(const QPoint& position) const {
    Qt::Edges edges;
    if (position.x() < resizeMargin) {
        edges |= Qt::LeftEdge;
    } else if (position.x() >= width() - resizeMargin) {
        edges |= Qt::RightEdge;
    }
    if (position.y() < resizeMargin) {
        edges |= Qt::TopEdge;
    } else if (position.y() >= height() - resizeMargin) {
        edges |= Qt::BottomEdge;
    }
    return edges;
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    // While drag_ reports that it took the move, the cursor stays as it was.
    if (drag_.move(*this, *event)) {
        event->accept();
        return;
    }
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    // Corners are tested first: top-left or bottom-right take the "\" cursor, and top-right or
    // bottom-left take "/". Single edges follow.
    if ((edges & Qt::LeftEdge && edges & Qt::TopEdge) || (edges & Qt::RightEdge && edges & Qt::BottomEdge)) {
        setCursor(Qt::SizeFDiagCursor);
    } else if ((edges & Qt::RightEdge && edges & Qt::TopEdge) ||
               (edges & Qt::LeftEdge && edges & Qt::BottomEdge)) {
        setCursor(Qt::SizeBDiagCursor);
    } else if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
        setCursor(Qt::SizeHorCursor);
    } else if (edges & (Qt::TopEdge | Qt::BottomEdge)) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
    QWidget::mouseMoveEvent(event);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    // Presses that no control took: dragged from the edges they resize,
    // from elsewhere they move the window.
    if (event->button() == Qt::LeftButton) {
        // The edges are captured at the press; when none are set, the drag moves the window. Only
        // the left button starts a drag, and other buttons go to QWidget.
        drag_.press(*event, edgesAt(event->position().toPoint()));
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
    // Every release resets drag_, including one that follows a press no drag started from.
    drag_.release();
    QWidget::mouseReleaseEvent(event);
}

} // namespace loomia
