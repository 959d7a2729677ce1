#pragma once

#include <QPainterPath>
#include <QWidget>

#include <functional>

namespace loomia {

// A modal sheet inside a window: it covers its parent, dims what lies behind
// it and centres the sheet's content, as large as the sheet asks where there
// is room and smaller where not.  While it shows, the keyboard stays in the
// sheet: Tab and Shift+Tab cycle through the sheet's controls only, and focus
// that lands behind it is taken back.  Escape and the sheet's own button
// call `dismissed`; clicks outside the sheet do nothing.  The owner decides
// what closing means (usually resetting a model flag).
class SheetOverlay final : public QWidget {
    Q_OBJECT
public:
    // The room kept free around a sheet on every side.
    static constexpr int margin = 12;

    explicit SheetOverlay(QWidget* parent);

    // The area the dim layer covers, in the overlay's (the parent's)
    // coordinates; without one, the whole overlay.  Outside it (a window's
    // transparent corners and gaps) nothing is drawn.
    void setShape(std::function<QPainterPath()> shape);
    QPainterPath shape() const;

    // Shows `sheet` (taking ownership) over the parent, above all of the
    // parent's other children; a sheet already shown is replaced.
    void present(QWidget* sheet);
    // Removes and deletes the sheet and hides the overlay.
    void close();
    QWidget* sheet() const { return sheet_; }

Q_SIGNALS:
    void dismissed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void place();
    // The sheet's next control for Tab (or Shift+Tab) after `from`, or null.
    QWidget* nextControl(QWidget* from, bool next) const;
    void focusSheet(Qt::FocusReason reason);
    void takeBackFocus(QWidget* focused);
    // The overlay in front of every other shown overlay of the same parent.
    bool inFront() const;

    QWidget* sheet_ = nullptr;
    std::function<QPainterPath()> shape_;
};

} // namespace loomia
