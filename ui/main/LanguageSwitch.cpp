/*
 * Draws a two-segment DE / EN switch over a faint glass background. Clicking a segment emits
 * `chosen` with that segment's language code but does not check it. Only `setLanguage`, called
 * with the model's answer, sets which segment is checked. Segments are laid out in the order of
 * `languages`, and `segment(index)` relies on that order.
 */
#include "ui/main/LanguageSwitch.h"

#include "ui/components/ClickToggle.h"
#include "ui/components/ReturnPress.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/FocusRing.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/GlassSurface.h"
#include "ui/style/TextStyles.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace loomia {

namespace {

constexpr int segmentHeight = 24;
// The order here is the segment order and the layout index order.
const std::array<QString, 2> languages{QStringLiteral("de"), QStringLiteral("en")};

// One language: checked while it is the interface language.  A click (the
// mouse's, Space, Return, a screen reader's toggle) chooses it without
// checking it; the model's answer does.
class Segment final : public QAbstractButton {
public:
    explicit Segment(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        // Before anything a screen reader could hear of.
        toggleByClick(*this);
        setText(title);
        setCheckable(true);
        setFont(textFont(12, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_TranslucentBackground);
        // Reached with Tab; a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
        pressWithReturn(*this);
    }

protected:
    // Left empty so a click never toggles the check. Without it, a click would check the segment
    // before the model had changed the language.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by 2 pixels so the gold fill sits inside the switch's outline.
        const QRectF inner = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (isChecked()) {
            painter.fillPath(continuousRoundedRect(inner, 6), GlassPalette::goldOrange());
        }
        // Checked text uses the ink colour for the gold fill, others the primary text colour.
        painter.setPen(isChecked() ? GlassPalette::inkOnGold() : GlassPalette::primaryText());
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
        FocusRing::paint(painter, *this, rect(), 8);
    }
};

} // namespace

LanguageSwitch::LanguageSwitch(QWidget* parent) : QWidget(parent) {
    // Both segments expand equally, so each gets 57 of the 114 pixels.
    setFixedSize(114, segmentHeight);
    setAccessibleName(QStringLiteral("Deutsch / English"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    for (const QString& language : languages) {
        // Labels are the codes in capitals: "DE", "EN".
        auto* segment = new Segment(language.toUpper(), this);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        line->addWidget(segment);
        // `language` is captured by value, so each segment emits its own code.
        connect(segment, &QAbstractButton::clicked, this, [this, language] { Q_EMIT chosen(language); });
    }
}

QAbstractButton* LanguageSwitch::segment(int index) const {
    // Assumes every layout item is a `Segment` at the index of its language.
    return static_cast<QAbstractButton*>(layout()->itemAt(index)->widget());
}

void LanguageSwitch::setLanguage(const QString& language) {
    language_ = language;
    for (int index = 0; index < int(languages.size()); ++index) {
        // A language not in the list unchecks both segments.
        segment(index)->setChecked(languages[std::size_t(index)] == language);
    }
}

void LanguageSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPainterPath shape = continuousRoundedRect(rect(), 8);
    // A faint white glass fill with a thin inner outline, both rounded by 8.
    CompatibleGlassSurface::paint(painter, shape, QColor::fromRgbF(1, 1, 1, 0.05f));
    strokeInnerContour(painter, rect(), 8, QColor::fromRgbF(1, 1, 1, 0.18f), 1);
}

} // namespace loomia
