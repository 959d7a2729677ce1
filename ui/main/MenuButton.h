#pragma once

#include <QToolButton>

namespace loomia {

// The button at the top of the main column that opens the application's
// menus: the menu-bar symbol, a faint round ground while the pointer is
// over it or its menu is open, the focus ring when Tab reached it.  A click
// leaves the keyboard where it was, so the Edit commands of its menu reach
// the text field the user was typing in.
class MenuButton final : public QToolButton {
    Q_OBJECT
public:
    explicit MenuButton(QWidget* parent = nullptr);

    void setMenu(QMenu* menu);
    // Whether the hover ground shows now.
    bool hovered() const;

    QSize sizeHint() const override { return {28, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace loomia
