/*
 * Draws and drives the bar under the work pages: a status column, then either the spinner and
 * cancel button or the primary button, all on a rounded card. The constructor builds the widgets
 * once and wires the buttons straight to model actions. refresh() derives every text, icon,
 * visibility and enabled state from the model; it runs once at construction and again whenever a
 * watched property changes. paintEvent draws the gold line and the card using the same outside
 * margins the layout adds, so the controls sit inside the drawn card.
 */
#include "ui/main/ActionBar.h"

#include "model/ArchiveModel.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/MiddleElidedLabel.h"
#include "ui/components/Spinner.h"
#include "ui/layout/Layouts.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/QtStrings.h"
#include "ui/style/SymbolIcon.h"
#include "ui/text/UiText.h"

#include <QLabel>
#include <QPainter>

namespace loomia {

namespace {

// The card sits 12 in from the sides and the bottom; the gold line above it
// spans the whole width.
const QMargins outside(12, 1, 12, 12);
// The card's corner radius, used for both the fill and its contour.
constexpr qreal radius = 22;

} // namespace

ActionBar::ActionBar(std::shared_ptr<ArchiveModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), binding_(model_), statusIcon_(new QLabel),
      status_(new MiddleElidedLabel), reveal_(new CompatibleGlassButton), spinner_(new Spinner(nullptr, 16)),
      cancel_(new CompatibleGlassButton), primary_(new CompatibleGlassButton({}, true)) {
    // Translucent so that only what paintEvent draws shows, and the area around the card stays
    // clear.
    setAttribute(Qt::WA_TranslucentBackground);
    setPalette(darkPalette());
    // The fixed vertical policy keeps the bar at its hint height while it takes the full width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QMargins inside(20, 14, 20, 14);
    // The layout's margins are outside plus inside, for example left 12 + 20 = 32 and top 1 + 14 =
    // 15, so the controls start inside the card rather than at the widget's edge.
    auto* bar = row(this, 14, outside + inside);

    auto* statusHolder = new QWidget;
    // The width cap stops a long status from pushing the buttons aside; the status elides instead.
    statusHolder->setMaximumWidth(210);
    auto* statusColumn = column(statusHolder, 5);
    auto* statusLine = row(statusColumn, 5);
    statusIcon_->setFixedSize(12, 12);
    statusLine->addWidget(statusIcon_, 0, Qt::AlignTop);
    // At most two lines; a longer status ends in "…" (the whole text is its tooltip).
    status_->setFont(textFont(TextStyle::caption));
    QPalette secondary = status_->palette();
    secondary.setColor(QPalette::WindowText, GlassPalette::secondaryText());
    status_->setPalette(secondary);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status_->setMaximumLines(2);
    status_->setElideMode(Qt::ElideRight);
    statusLine->addWidget(status_, 1);
    statusColumn->addWidget(reveal_, 0, Qt::AlignLeft);
    bar->addWidget(statusHolder, 1);
    bar->addSpacing(8);
    // The stretch pushes the spinner, cancel and primary buttons to the trailing edge.
    bar->addStretch();
    bar->addWidget(spinner_);
    bar->addWidget(cancel_);
    cancel_->setControlSize(CompatibleGlassButton::ControlSize::large);
    reveal_->setControlSize(CompatibleGlassButton::ControlSize::small);
    QFont primaryFont = textFont(15, QFont::DemiBold);
    primary_->setFont(primaryFont);
    // Minimum 186 by 42, so the button keeps at least that size even with a short translated text.
    primary_->setMinimumSize(166 + 20, 42);
    primary_->setIconSize(QSize(17, 17));
    bar->addWidget(primary_);

    connect(reveal_, &QAbstractButton::clicked, this, [this] { model_->showResultInFinder(false); });
    connect(cancel_, &QAbstractButton::clicked, this, [this] { model_->cancel(); });
    connect(primary_, &QAbstractButton::clicked, this, [this] { model_->start(); });
    // Only changes to these eight properties refresh the bar; any other property change leaves it
    // as it is.
    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.any({&model_->busy, &model_->status, &model_->result, &model_->mode, &model_->files,
                         &model_->language, &model_->packDestination, &model_->unpackDestination})) {
            refresh();
        }
    });
    refresh();
}

void ActionBar::refresh() {
    const ArchiveModel& model = *model_;
    const bool busy = model.busy.get();
    const Mode mode = model.mode.get();
    statusSymbol_ = busy ? QStringLiteral("hourglass") : QStringLiteral("circle.fill");
    statusIcon_->setPixmap(SymbolIcon::icon(statusSymbol_, GlassPalette::secondaryText())
                               .pixmap(QSize(12, 12), devicePixelRatioF()));
    // The status holds a German key and is translated here, so a language change also retranslates
    // the current status.
    status_->setFullText(UiText::tr(model, model.status.get()));
    // The accessible name gets the whole text, not the elided one shown.
    status_->setAccessibleName(status_->fullText());
    reveal_->setText(UiText::tr(model, "Im Finder zeigen"));
    reveal_->setVisible(model.result.get().has_value());
    spinner_->setVisible(busy);
    // Busy swaps the primary button for the spinner and cancel, so exactly one of the two groups
    // is visible.
    cancel_->setVisible(busy);
    cancel_->setText(UiText::tr(model, "Abbrechen"));
    primary_->setVisible(!busy);
    primary_->setText(
        UiText::tr(model, mode == Mode::pack ? std::string_view("Archiv erstellen") : rawValue(mode)));
    primary_->setIcon(SymbolIcon::icon(qs(symbol(mode)), GlassPalette::inkOnGold()));
    const bool needsDestination = mode == Mode::pack || mode == Mode::unpack;
    // Enabled only with at least one file and, in pack and unpack modes, a destination folder. For
    // example, unpack with files but no destination keeps it disabled, while other modes need
    // files only.
    primary_->setEnabled(!model.files.get().empty() &&
                         !(needsDestination && !model.destinationFolder().has_value()));
}

void ActionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor line = GlassPalette::goldOrange();
    line.setAlphaF(0.5f);
    // A one-pixel line at half opacity across the full width, which is the card's one-pixel top
    // margin.
    painter.fillRect(QRectF(0, 0, width(), 1), line);
    // The same margins as the outer part of the layout, so the drawn card frames the controls.
    const QRectF card = QRectF(rect()).marginsRemoved(QMarginsF(outside));
    painter.fillPath(continuousRoundedRect(card, radius), GlassPalette::workFill());
    strokeInnerContour(painter, card, radius, GlassPalette::goldOrange(), GlassPalette::contourWidth);
}

} // namespace loomia
