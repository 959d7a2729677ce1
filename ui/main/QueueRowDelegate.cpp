/*
 * Lays out and paints each queue row for ActionRowsView: rowHeight, line, messageRect and
 * actionRect derive the same geometry from the row data, so painting, hit tests and tool tips
 * match the heights the view reserved. A row is a fixed first line, an optional wrapped message
 * measured with a hidden QLabel and cached per text and width, and an optional reveal button.
 */
#include "ui/main/QueueRowDelegate.h"

#include "ui/components/CompatibleGlassButton.h"
#include "ui/layout/Layouts.h"
#include "ui/main/QueueRowsModel.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/TextStyles.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

namespace loomia {

namespace {

QColor systemOrange() {
    return QColor(0xff, 0x9f, 0x0a);
}

QFont numberFont() {
    return textFont(TextStyle::callout);
}

QFont stateFont(bool waiting) {
    return waiting ? textFont(TextStyle::callout) : textFont(12, QFont::Medium);
}

// The width a one-line label asks for.
int textWidth(const QFont& font, const QString& text) {
    // Without a wrap flag the text stays on one line, so the result is its whole single-line
    // width.
    return QFontMetrics(font).boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft, text).width();
}

CompatibleGlassButton::Face revealFace(const QString& text) {
    using Size = CompatibleGlassButton::ControlSize;
    return {.text = text, .font = CompatibleGlassButton::font(Size::small), .size = Size::small};
}

void drawText(QPainter& painter, const QRect& rect, int flags, const QFont& font, const QColor& color,
              const QString& text) {
    painter.setFont(font);
    QPalette palette;
    palette.setColor(QPalette::WindowText, color);
    // drawItemText paints in the palette role given, so a palette carrying only the wanted colour
    // in WindowText sets the colour; true draws the text as enabled.
    QApplication::style()->drawItemText(&painter, rect, flags, palette, true, text, QPalette::WindowText);
}

} // namespace

QueueRowDelegate::QueueRowDelegate(const QueueRowsModel& rows, QObject* parent)
    : ActionRowDelegate(parent), rows_(rows),
      lineHeight_(std::max(QFontMetrics(numberFont()).height(), QFontMetrics(stateFont(false)).height())),
      buttonHeight_(CompatibleGlassButton::sizeHint(revealFace({})).height()),
      measure_(label({}, LabelStyle{.style = TextStyle::caption,
                                    .wrap = true,
                                    .alignment = Qt::AlignLeft | Qt::AlignTop})) {}

QueueRowDelegate::~QueueRowDelegate() = default;

bool QueueRowDelegate::uniformRows() const {
    // Before a run every row is a waiting file with no message or button, so each is lineHeight_
    // plus gap and the view may take one height for all.
    return rows_.waiting();
}

int QueueRowDelegate::messageHeight(const QString& text, int width) const {
    // operator[] adds an empty entry for a text not seen before, so the cache holds one inner
    // table per distinct message.
    QHash<int, int>& heights = messageHeights_[text];
    if (const auto known = heights.constFind(width); known != heights.constEnd()) {
        return *known;
    }
    if (heights.size() >= 16) {
        // Widths of a window being resized: only the last few matter.
        heights.clear();
    }
    measure_->setText(text);
    // Example: with a line spacing of 16 the cap is 48, so a message that would wrap to five lines
    // at this width counts as three.
    const int most = measure_->fontMetrics().lineSpacing() * messageLines;
    return heights[width] = std::min(measure_->heightForWidth(width), most);
}

int QueueRowDelegate::rowHeight(int number, int width) const {
    const QueueRowsModel::Row& row = rows_.row(number);
    int height = lineHeight_;
    if (row.message) {
        // Example: a first line of 18, a 32-high message and a 20-high button give 18 + 3 + 32 + 3
        // + 20 + 10 = 86.
        height += blockSpacing + messageHeight(rows_.messageText(row), width);
    }
    if (row.output) {
        height += blockSpacing + buttonHeight_;
    }
    return height + gap;
}

QueueRowDelegate::Line QueueRowDelegate::line(const QModelIndex& index, const QRect& row) const {
    const QueueRowsModel::Row& shown = rows_.row(index.row());
    const int height = lineHeight_;
    const int number = textWidth(numberFont(), QString::number(shown.number) + '.');
    const int state = textWidth(stateFont(!shown.state), rows_.stateText(shown));
    const int nameLeft = row.left() + number + lineSpacing;
    // The state is pinned to the right edge and the name takes what lies between, less lineSpacing
    // on each side; max with 0 keeps a narrow row from giving the name a negative width.
    const int stateLeft = row.left() + row.width() - state;
    return {.number = QRect(row.left(), row.top(), number, height),
            .name = QRect(nameLeft, row.top(), std::max(0, stateLeft - lineSpacing - nameLeft), height),
            .state = QRect(stateLeft, row.top(), state, height)};
}

std::optional<QRect> QueueRowDelegate::messageRect(const QModelIndex& index, const QRect& row) const {
    const QueueRowsModel::Row& shown = rows_.row(index.row());
    if (!shown.message) {
        return std::nullopt;
    }
    return QRect(row.left(), row.top() + lineHeight_ + blockSpacing, row.width(),
                 messageHeight(rows_.messageText(shown), row.width()));
}

std::optional<QRect> QueueRowDelegate::actionRect(const QModelIndex& index, const QRect& row) const {
    const QueueRowsModel::Row& shown = rows_.row(index.row());
    if (!shown.output) {
        return std::nullopt;
    }
    const std::optional<QRect> message = messageRect(index, row);
    // The button sits blockSpacing below the message, or below the first line when there is none,
    // in the same order rowHeight adds them.
    const int top = message ? message->bottom() + 1 + blockSpacing : row.top() + lineHeight_ + blockSpacing;
    return QRect(QPoint(row.left(), top), CompatibleGlassButton::sizeHint(revealFace(rows_.revealText())));
}

bool QueueRowDelegate::actionEnabled(const QModelIndex& index) const {
    // Showing an output works during a run as well.
    return rows_.row(index.row()).output.has_value();
}

QString QueueRowDelegate::toolTip(const QModelIndex& index, const QRect& row, const QPoint& point) const {
    // The whole name, as every name shortened in the middle offers it.
    return line(index, row).name.contains(point) ? rows_.row(index.row()).name : QString();
}

void QueueRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // save and the two restore calls bracket the font changes drawText makes, so the view's
    // painter is left as it came in.
    painter->save();
    const QueueRowsModel::Row& shown = rows_.row(index.row());
    const QRect& row = option.rect;
    const Line parts = line(index, row);
    const QColor text = option.palette.color(QPalette::WindowText);
    constexpr int oneLine = Qt::AlignLeft | Qt::AlignVCenter;
    drawText(*painter, parts.number, oneLine, numberFont(), text, QString::number(shown.number) + '.');
    drawText(*painter, parts.name, oneLine, numberFont(), text,
             QFontMetrics(numberFont()).elidedText(shown.name, Qt::ElideMiddle, parts.name.width()));
    // A row without a state is a waiting file: number, name and state in the secondary colour,
    // with no message or button.
    if (!shown.state) {
        drawText(*painter, parts.state, oneLine | Qt::TextWordWrap, stateFont(true),
                 GlassPalette::secondaryText(), rows_.stateText(shown));
        painter->restore();
        return;
    }
    drawText(*painter, parts.state, oneLine, stateFont(false), text, rows_.stateText(shown));
    if (const std::optional<QRect> box = messageRect(index, row)) {
        // At most three lines: held to the top, so a longer message loses its
        // end rather than its beginning.
        drawText(*painter, *box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                 textFont(TextStyle::caption), systemOrange(), rows_.messageText(shown));
    }
    if (const std::optional<QRect> button = actionRect(index, row)) {
        // The view keeps hover, press and focus per row index; painted for any other widget, the
        // button shows at rest.
        const auto* view = qobject_cast<const ActionRowsView*>(option.widget);
        CompatibleGlassButton::Face face = revealFace(rows_.revealText());
        face.hovered = view && view->hoveredAction() == index.row();
        face.pressed = view && view->pressedAction() == index.row();
        face.focused = view && view->focusedAction() == index.row();
        CompatibleGlassButton::paint(*painter, *button, face);
    }
    painter->restore();
}

} // namespace loomia
