/*
 * Implements the orange pop-up button. It keeps its labels and selected index itself and mirrors
 * them into a QMenu of checkable actions in one exclusive group; it paints the fill, chevrons and
 * label by hand. setItems rebuilds the menu only for a changed list and resets the selection to
 * the first item. selectIndex keeps the checked action and the painted label in step. A click runs
 * popUp, and the action triggered there selects its item and emits activated. The picker sets the
 * width, while the height stays at fixedHeight.
 */
#include "ui/picker/OrangePopUpControl.h"

#include "ui/components/ReturnPress.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/FocusRing.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/TextStyles.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace loomia {

namespace {

// The fill's corner radius, also given to the focus ring so both follow one outline.
constexpr qreal fillRadius = 7;
constexpr qreal disabledFillAlpha = 0.45;
constexpr qreal disabledForegroundAlpha = 0.6;
// The chevrons' centre from the right edge, and the title's inset and the
// room it leaves for them.
constexpr qreal chevronInset = 12;
constexpr qreal titleInset = 10;
constexpr qreal titleReserve = 32;

} // namespace

OrangePopUpControl::OrangePopUpControl(QWidget* parent) : QAbstractButton(parent), menu_(new QMenu(this)) {
    // Reached with Tab; a click opens the menu and leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    pressWithReturn(*this);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &OrangePopUpControl::popUp);
}

QFont OrangePopUpControl::labelFont() {
    return textFont(13, QFont::DemiBold);
}

// Returning the current width keeps a layout from changing the width the picker fixed with
// setFixedSize.
QSize OrangePopUpControl::sizeHint() const {
    // No width of its own: the picker gives it one.
    return {width(), fixedHeight};
}

void OrangePopUpControl::setItems(const QStringList& labels) {
    // Comparing first leaves the menu, its checked item and rebuilds_ untouched when the picker
    // presents the same labels again.
    if (labels == items_) {
        return;
    }
    items_ = labels;
    ++rebuilds_;
    menu_->clear();
    // The group makes the checked states exclusive, and each action captures its own index for the
    // signal.
    auto* group = new QActionGroup(menu_);
    for (int index = 0; index < items_.size(); ++index) {
        QAction* action = menu_->addAction(items_.at(index));
        action->setCheckable(true);
        group->addAction(action);
        // Selecting before emitting means a slot that reads selectedIndex already sees the picked
        // item.
        connect(action, &QAction::triggered, this, [this, index] {
            selectIndex(index);
            Q_EMIT activated(index);
        });
    }
    // A fresh list shows its first item until a selection says otherwise.
    selectIndex(items_.isEmpty() ? -1 : 0);
}

void OrangePopUpControl::selectIndex(int index) {
    // Any out-of-range index, -1 included, clears the selection and unchecks every action.
    selected_ = index >= 0 && index < items_.size() ? index : -1;
    const auto actions = menu_->actions();
    for (int at = 0; at < actions.size(); ++at) {
        actions.at(at)->setChecked(at == selected_);
    }
    update();
}

void OrangePopUpControl::popUp() {
    if (items_.isEmpty()) {
        return;
    }
    // Passing the current action makes popup place the menu so that this item lies over the
    // button.
    QAction* current = selected_ >= 0 ? menu_->actions().value(selected_) : nullptr;
    // The menu is never narrower than the button.
    menu_->setMinimumWidth(width());
    menu_->popup(mapToGlobal(QPoint(0, 0)), current);
    // The chosen item opens highlighted, so the arrow keys go on from it.
    if (current) {
        menu_->setActiveAction(current);
    }
}

void OrangePopUpControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    const QRectF bounds = rect();

    QColor fill = GlassPalette::badgeOrange();
    fill.setAlphaF(enabled ? 1.0f : disabledFillAlpha);
    painter.fillPath(continuousRoundedRect(bounds, fillRadius), fill);

    const QColor foreground = QColor::fromRgbF(1, 1, 1, enabled ? 1.0f : disabledForegroundAlpha);
    // The chevron pair is centred 12 left of the right edge: two carets 6 wide and 3 tall, their
    // tips 5 above and 5 below the centre line.
    const qreal x = bounds.right() - chevronInset;
    const qreal y = bounds.center().y();
    QPainterPath chevrons;
    chevrons.moveTo(x - 3, y - 2);
    chevrons.lineTo(x, y - 5);
    chevrons.lineTo(x + 3, y - 2);
    chevrons.moveTo(x - 3, y + 2);
    chevrons.lineTo(x, y + 5);
    chevrons.lineTo(x + 3, y + 2);
    painter.setPen(QPen(foreground, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevrons);

    // With no selection the button's own text is shown instead.
    const QString title = selected_ >= 0 ? items_.at(selected_) : text();
    painter.setFont(labelFont());
    const qreal textHeight = QFontMetricsF(painter.font()).height();
    // Example: a button 128 wide gives a label box that starts at x 10 and is 96 wide, so it ends
    // 22 before the right edge and clear of the chevrons at 113 to 119.
    const QRectF titleRect(bounds.left() + titleInset, bounds.center().y() - textHeight / 2,
                           std::max(bounds.width() - titleReserve, 0.0), textHeight);
    painter.save();
    painter.setPen(foreground);
    // The clip cuts a long label at the box edge so it cannot run into the chevrons; save and
    // restore keep the clip away from the focus ring.
    painter.setClipRect(titleRect);
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter.restore();
    FocusRing::paint(painter, *this, bounds, fillRadius);
}

} // namespace loomia
