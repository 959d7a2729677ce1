#pragma once

#include <QAbstractButton>
#include <QStringList>

class QMenu;

namespace loomia {

// The orange pop-up button of the choice control: a 26-high orange rounded
// fill with the selected item's label in white on the left and a white
// up/down chevron pair at the right end.  A click opens a menu of its items;
// picking one selects it and reports its index.
class OrangePopUpControl final : public QAbstractButton {
    Q_OBJECT
public:
    explicit OrangePopUpControl(QWidget* parent = nullptr);

    // Replaces the items only when `labels` differ from the current ones
    // (texts or order); the selection then moves to the first item.
    void setItems(const QStringList& labels);
    const QStringList& items() const { return items_; }
    // How often the items were replaced.
    int itemRebuilds() const { return rebuilds_; }

    // -1 when no item is selected.
    int selectedIndex() const { return selected_; }
    void selectIndex(int index);

    // The menu, built for the current items when it opens.
    QMenu* menu() const { return menu_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The label's font, also used to measure the control's width.
    static QFont labelFont();
    static constexpr int fixedHeight = 26;

Q_SIGNALS:
    // The user picked item `index` (the index the menu reported).
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void popUp();

    QStringList items_;
    int selected_ = -1;
    int rebuilds_ = 0;
    QMenu* menu_;
};

} // namespace loomia
