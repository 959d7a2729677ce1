/*
 * Lays out the picker base and sizes its pop-up button. The constructor puts the optional title
 * and the button in one row and forwards the button's activated index to choose. present pushes a
 * title, labels and selection into the button and fixes its width from the selected label.
 */
#include "ui/picker/OrangeMenuPicker.h"

#include "ui/layout/Layouts.h"
#include "ui/style/TextStyles.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QtMath>

namespace loomia {

namespace {

constexpr int spacing = 12;
constexpr int titleGap = 4;

} // namespace

OrangeMenuPickerBase::OrangeMenuPickerBase(bool showTitle, qreal minimumWidth, QWidget* parent)
    : QWidget(parent), control_(new OrangePopUpControl), minimumWidth_(minimumWidth) {
    auto* line = row(this, spacing);
    if (showTitle) {
        titleLabel_ = label(QString(), LabelStyle{.style = TextStyle::body});
        line->addWidget(titleLabel_);
        line->addSpacerItem(new QSpacerItem(titleGap, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    }
    if (!showTitle) {
        // Alone, the button keeps to the trailing edge of the room it gets,
        // where the buttons of the titled pickers above and below it end.
        line->addStretch(1);
    }
    line->addWidget(control_, 0, Qt::AlignVCenter);
    connect(control_, &OrangePopUpControl::activated, this, [this](int index) { choose(index); });
}

qreal OrangeMenuPickerBase::controlWidth(const QString& selectedLabel, qreal minimumWidth) {
    const qreal measured = QFontMetricsF(OrangePopUpControl::labelFont()).horizontalAdvance(selectedLabel);
    // Example: with the default minimum 108, a label 60 wide gives max(128, 100) = 128, and a
    // label 100 wide gives 140.
    return std::max(minimumWidth + 20, measured + 40);
}

void OrangeMenuPickerBase::present(const QString& title, const QStringList& labels, int selected) {
    if (titleLabel_) {
        titleLabel_->setText(title);
    }
    control_->setAccessibleName(title);
    control_->setItems(labels);
    if (selected >= 0) {
        control_->selectIndex(selected);
    }
    // With no selection the measured label is empty, so the width falls back to the minimum plus
    // 20 whenever the minimum is above 20.
    controlWidth_ = controlWidth(selected >= 0 ? labels.at(selected) : QString(), minimumWidth_);
    control_->setFixedSize(qCeil(controlWidth_), OrangePopUpControl::fixedHeight);
    control_->update();
}

} // namespace loomia
