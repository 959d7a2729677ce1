/*
 * A line edit that paints its own rounded background and hairline and then lets QLineEdit paint
 * the text and cursor on top. Its height is fixed at 24 while its width comes from QLineEdit.
 */
#include "ui/components/RoundedTextField.h"

#include "ui/style/ContinuousShape.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/TextStyles.h"

#include <QPainter>

namespace loomia {

namespace {

constexpr int fieldHeight = 24;
constexpr qreal radius = 6;

} // namespace

RoundedTextField::RoundedTextField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    setFont(textFont(TextStyle::body));
    // No platform focus rectangle; focus is shown by the gold-orange hairline instead.
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = darkPalette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // A transparent base in every colour group keeps QLineEdit's own fill from covering the
        // rounded background painted first.
        palette.setColor(group, QPalette::Base, Qt::transparent);
    }
    setPalette(palette);
    setTextMargins(4, 0, 4, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RoundedTextField::setTitle(const QString& title) {
    setAccessibleName(title);
}

void RoundedTextField::showText(const QString& text) {
    if (text != this->text()) {
        setText(text);
    }
}

QSize RoundedTextField::sizeHint() const {
    return {QLineEdit::sizeHint().width(), fieldHeight};
}

QSize RoundedTextField::minimumSizeHint() const {
    return {QLineEdit::minimumSizeHint().width(), fieldHeight};
}

void RoundedTextField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool enabled = isEnabled();
        // Focus is shown only when enabled; a disabled field that holds the focus still draws the
        // faded hairline.
        const bool focused = enabled && hasFocus();
        painter.fillPath(continuousRoundedRect(QRectF(rect()), radius),
                         QColor::fromRgbF(1, 1, 1, enabled ? 0.07f : 0.03f));
        strokeInnerContour(painter, QRectF(rect()), radius,
                           focused ? GlassPalette::goldOrange()
                                   : QColor::fromRgbF(1, 1, 1, enabled ? 0.22f : 0.1f),
                           focused ? 1.5 : 1.0);
    }
    QLineEdit::paintEvent(event);
}

} // namespace loomia
