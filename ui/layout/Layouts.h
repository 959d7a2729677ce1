#pragma once

#include "ui/style/TextStyles.h"

#include <QBoxLayout>
#include <QColor>
#include <QLabel>
#include <QMargins>

#include <initializer_list>

namespace loomia {

// The few layout shapes every view is made of, so views state their
// structure (a column of rows with captions) instead of repeating layout
// set-up code.

// A column or row laid on `owner`, with the given spacing and margins.
QVBoxLayout* column(QWidget* owner, int spacing, QMargins margins = {});
QHBoxLayout* row(QWidget* owner, int spacing, QMargins margins = {});
// The same, nested inside another layout.
QVBoxLayout* column(QBoxLayout* parent, int spacing, QMargins margins = {});
QHBoxLayout* row(QBoxLayout* parent, int spacing, QMargins margins = {});

// A text in one of the interface's styles and colours; wrapped texts grow
// downwards, never sideways.
struct LabelStyle {
    TextStyle style = TextStyle::body;
    QColor color = QColor(255, 255, 255);
    bool wrap = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
QLabel* label(const QString& text, const LabelStyle& style, QWidget* parent = nullptr);
// Secondary-coloured caption text (callout by default), wrapping.
QLabel* caption(const QString& text, QWidget* parent = nullptr, TextStyle style = TextStyle::caption);

} // namespace loomia
