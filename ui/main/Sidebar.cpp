/*
 * Builds the fixed-width sidebar column: brand, tagline, an entry per mode, settings and info
 * entries, and a footer with a shield-marked caption and the version. Clicks ask the model to show
 * a work area or a page; model changes come back through ModelBinding, where a language change
 * rewrites every text and a change of mode, page or busy state recomputes which entry is selected
 * and which can be clicked. The column is painted as one glass surface.
 */
#include "ui/main/Sidebar.h"

#include "model/ArchiveModel.h"
#include "model/Mode.h"
#include "model/OrbVersion.h"
#include "ui/components/BrandIcon.h"
#include "ui/components/GlassCard.h"
#include "ui/layout/Layouts.h"
#include "ui/main/SidebarEntry.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/QtStrings.h"
#include "ui/style/SymbolIcon.h"
#include "ui/style/WindowMeasures.h"
#include "ui/text/UiText.h"

#include <QLabel>
#include <QPainter>

namespace loomia {

namespace {

// The brand image, 32 by 32 in a rounded frame of radius 7.
class BrandImage final : public QWidget {
public:
    explicit BrandImage(QWidget* parent) : QWidget(parent) { setFixedSize(32, 32); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Clipping to the rounded path, rather than drawing a frame, cuts the image's own corners.
        painter.setClipPath(continuousRoundedRect(rect(), 7));
        painter.drawImage(rect(), BrandIcon::image());
    }
};

// A caption with a symbol in front, as the footer's "local" line.
QWidget* symbolLine(const QString& symbol, QLabel* text) {
    auto* holder = new QWidget;
    auto* line = row(holder, 5);
    auto* icon = new QLabel;
    icon->setPixmap(SymbolIcon::icon(symbol, GlassPalette::primaryText()).pixmap(QSize(12, 12)));
    line->addWidget(icon);
    line->addWidget(text, 1);
    return holder;
}

} // namespace

Sidebar::Sidebar(std::shared_ptr<ArchiveModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), binding_(model_),
      tagline_(label({}, LabelStyle{.style = TextStyle::caption, .color = GlassPalette::secondaryText()})),
      local_(label({}, LabelStyle{.style = TextStyle::caption, .wrap = true})), version_(caption({})),
      settingsEntry_(new SidebarEntry(QStringLiteral("slider.horizontal.3"))),
      infoEntry_(new SidebarEntry(QStringLiteral("info.circle"))) {
    setFixedWidth(WindowMeasures::sidebarWidth);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = column(this, 18, QMargins(16, 16 + 34, 16, 16));

    auto* brand = row(stack, 10, QMargins(0, 18, 0, 0));
    // Without a brand image the row shows only the name, leaving no empty 32-point frame.
    if (!BrandIcon::image().isNull()) {
        brand->addWidget(new BrandImage(this));
    }
    brand->addWidget(label(QStringLiteral("Loomia"), LabelStyle{.style = TextStyle::title2}));
    brand->addStretch();

    QFont taglineFont = textFont(9, QFont::DemiBold);
    taglineFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    tagline_->setFont(taglineFont);
    tagline_->setWordWrap(true);
    stack->addWidget(tagline_);

    auto* entries = column(stack, 7);
    // Entries are stored at their mode's index in allModes, so refreshTexts and refreshSelection
    // find each mode's entry at the same index.
    for (std::size_t index = 0; index < allModes.size(); ++index) {
        const Mode mode = allModes[index];
        modeEntries_[index] = new SidebarEntry(qs(symbol(mode)));
        entries->addWidget(modeEntries_[index]);
        // The mode is captured by value, so each entry opens its own mode.
        connect(modeEntries_[index], &QAbstractButton::clicked, this,
                [this, mode] { model_->showWorkArea(mode); });
    }
    // The identifiers name the objects; screen readers read the texts.
    settingsEntry_->setObjectName(QStringLiteral("sidebar.settings"));
    entries->addWidget(settingsEntry_);
    connect(settingsEntry_, &QAbstractButton::clicked, this, [this] { model_->showSettingsPage(); });
    infoEntry_->setObjectName(QStringLiteral("sidebar.info"));
    entries->addWidget(infoEntry_);
    connect(infoEntry_, &QAbstractButton::clicked, this, [this] { model_->showInfoPage(); });

    stack->addStretch();
    auto* footer = column(stack, 7);
    QFont localFont = textFont(TextStyle::caption);
    localFont.setBold(true);
    local_->setFont(localFont);
    footer->addWidget(symbolLine(QStringLiteral("lock.shield"), local_));
    footer->addWidget(version_);

    // The two calls below fill texts and selection once at construction, before any change
    // arrives.
    connect(&binding_, &ModelBinding::changed, this, &Sidebar::refresh);
    refreshTexts();
    refreshSelection();
}

void Sidebar::refresh(const ChangedProperties& changed) {
    if (changed.contains(model_->language)) {
        refreshTexts();
    }
    // Selection also depends on busy, because busy disables every entry.
    if (changed.any({&model_->mode, &model_->showSettings, &model_->showInfo, &model_->busy})) {
        refreshSelection();
    }
}

void Sidebar::refreshTexts() {
    const ArchiveModel& model = *model_;
    tagline_->setText(UiText::tr(model, "DEIN ARCHIV. KLAR VERPACKT."));
    local_->setText(UiText::tr(model, "Lokal auf deinem Mac"));
    version_->setText(UiText::tr(model, "Version " + OrbVersion::current() + "\nIntel & Apple Silicon"));
    for (std::size_t index = 0; index < allModes.size(); ++index) {
        modeEntries_[index]->setText(UiText::tr(model, rawValue(allModes[index])));
    }
    settingsEntry_->setText(UiText::tr(model, "Einstellungen"));
    infoEntry_->setText(UiText::tr(model, "Info"));
}

void Sidebar::refreshSelection() {
    const ArchiveModel& model = *model_;
    // While settings or info is shown no mode entry is selected, though the model still holds a
    // mode; the page's own entry is selected instead.
    const bool onPage = model.showSettings.get() || model.showInfo.get();
    for (std::size_t index = 0; index < allModes.size(); ++index) {
        modeEntries_[index]->setSelected(!onPage && model.mode.get() == allModes[index]);
    }
    settingsEntry_->setSelected(model.showSettings.get());
    infoEntry_->setSelected(model.showInfo.get());
    // While a job runs every entry is disabled, so no click can change mode or page mid-run.
    const bool enabled = !model.busy.get();
    for (SidebarEntry* entry : modeEntries_) {
        entry->setEnabled(enabled);
    }
    settingsEntry_->setEnabled(enabled);
    infoEntry_->setEnabled(enabled);
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Only the glass surface is painted here; the child widgets draw themselves over it.
    GlassCard::paintSurface(painter, rect(), cornerRadius);
}

} // namespace loomia
