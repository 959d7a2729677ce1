/*
 * Keeps the full text apart from what the label shows: setFullText, resizes, font changes and
 * line-limit or mode changes all call elide, which sets the shown text to fitted at the current
 * contents width. For one line, fitted lets the font metrics elide; for several, it wraps the text
 * and, when that needs too many lines, binary-searches how many characters to keep. heightForWidth
 * runs the same fitting, so the height the layout gives matches the lines elide will show.
 */
#include "ui/components/MiddleElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

namespace loomia {

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextFormat(Qt::PlainText);
}

void MiddleElidedLabel::setFullText(const QString& text) {
    if (text == full_) {
        return;
    }
    full_ = text;
    setToolTip(text);
    elide();
    updateGeometry();
}

void MiddleElidedLabel::setMaximumLines(int lines) {
    // Limits below 1 become 1; above 1 the label reports height-for-width, so its height follows
    // the number of wrapped lines.
    maximumLines_ = std::max(1, lines);
    QSizePolicy policy(QSizePolicy::Ignored, maximumLines_ > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(maximumLines_ > 1);
    setSizePolicy(policy);
    elide();
    updateGeometry();
}

void MiddleElidedLabel::setElideMode(Qt::TextElideMode mode) {
    // Any mode other than ElideRight is stored as ElideMiddle.
    mode_ = mode == Qt::ElideRight ? Qt::ElideRight : Qt::ElideMiddle;
    elide();
}

QString MiddleElidedLabel::shortened(qsizetype kept) const {
    static const QString ellipsis(QChar(0x2026));
    if (mode_ == Qt::ElideRight) {
        // The trim drops spaces at both ends, so no space is left before the ellipsis.
        return full_.left(kept).trimmed() + ellipsis;
    }
    // The odd character goes to the start: kept 5 gives 3 characters from the start, the ellipsis,
    // then 2 from the end.
    return full_.left(kept - kept / 2) + ellipsis + full_.right(kept / 2);
}

QStringList MiddleElidedLabel::wrapped(const QString& text, int width) const {
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Widths below 1 are raised to 1 so each line still gets a positive width.
        line.setLineWidth(std::max(1, width));
        lines.push_back(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

QStringList MiddleElidedLabel::fitted(int width) const {
    if (maximumLines_ <= 1) {
        return {fontMetrics().elidedText(full_, mode_, std::max(0, width))};
    }
    QStringList lines = wrapped(full_, width);
    if (lines.size() <= maximumLines_) {
        return lines;
    }
    // The most characters kept beside the ellipsis.
    qsizetype fits = 0;
    // fits starts at 0 (only the ellipsis) and tooMany at the full length, which was just found to
    // need too many lines; the loop halves the gap until they are adjacent, so 100 characters take
    // about 7 wrappings.
    qsizetype tooMany = full_.size();
    while (tooMany - fits > 1) {
        const qsizetype kept = (fits + tooMany) / 2;
        if (wrapped(shortened(kept), width).size() <= maximumLines_) {
            fits = kept;
        } else {
            tooMany = kept;
        }
    }
    return wrapped(shortened(fits), width);
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    // No minimum width, so neighbours can squeeze the label as far as they need.
    return {0, fontMetrics().height()};
}

QSize MiddleElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(full_), fontMetrics().height()};
}

bool MiddleElidedLabel::hasHeightForWidth() const {
    return maximumLines_ > 1;
}

int MiddleElidedLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    // Measured as the label lays out plain text of several lines.
    const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, std::max(1, inner), 100000), Qt::AlignLeft,
                                                    fitted(inner).join(QChar('\n')));
    // At least one line high, even when the fitted text is empty.
    return std::max(bounds.height(), fontMetrics().height()) + margins.top() + margins.bottom();
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        elide();
        updateGeometry();
    }
}

void MiddleElidedLabel::elide() {
    setText(fitted(contentsRect().width()).join(QChar('\n')));
}

} // namespace loomia
