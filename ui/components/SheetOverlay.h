#pragma once

#include <QWidget>

#include <functional>

namespace loomia {

// A modal sheet inside a window: it covers its parent, dims everything
// behind it and centres the sheet's content.  Escape and the sheet's own
// button call `dismissed`; clicks outside the sheet do nothing.  The owner
// decides what closing means (usually resetting a model flag).
class SheetOverlay final : public QWidget {
    Q_OBJECT
public:
    explicit SheetOverlay(QWidget* parent);

    // Shows `sheet` (taking ownership) over the parent; a sheet already
    // shown is replaced.
    void present(QWidget* sheet);
    // Removes and deletes the sheet and hides the overlay.
    void close();
    QWidget* sheet() const { return sheet_; }

Q_SIGNALS:
    void dismissed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void place();

    QWidget* sheet_ = nullptr;
};

} // namespace loomia
