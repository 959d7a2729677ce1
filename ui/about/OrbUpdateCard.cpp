#include "ui/about/OrbUpdateCard.h"

#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/TintedCheckBox.h"
#include "ui/layout/Layouts.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/SymbolIcon.h"
#include "updates/AppUpdates.h"
#include "updates/InstalledRelease.h"

#include <QCheckBox>
#include <QLabel>

namespace loomia {

OrbUpdateCard::OrbUpdateCard(bool english, QWidget* parent)
    : OrbUpdateCard(english, AppUpdates::shared(), parent) {}

OrbUpdateCard::OrbUpdateCard(bool english, AppUpdates& updates, QWidget* parent)
    : OrbPanel(parent), updates_(updates), binding_(updates.observers, nullptr),
      version_(label({}, LabelStyle{.style = TextStyle::body})), automatic_(new TintedCheckBox),
      check_(new CompatibleGlassButton({}, true)), note_(caption({}, nullptr, TextStyle::caption)) {
    const auto text = [english](const char* german, const char* englishText) {
        return QString::fromUtf8(english ? englishText : german);
    };
    auto* title = row(content(), 6);
    auto* icon = new QLabel;
    icon->setPixmap(
        QPixmap::fromImage(SymbolIcon::image(QStringLiteral("arrow.triangle.2.circlepath"), QSize(16, 16),
                                             GlassPalette::primaryText(), devicePixelRatioF())));
    title->addWidget(icon);
    title->addWidget(label(QStringLiteral("Updates"), LabelStyle{.style = TextStyle::headline}));
    title->addStretch();

    version_->setText(text("Installiert: Version ", "Installed: version ") + installedVersion() +
                      QStringLiteral(" · Build ") + installedBuild());
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content()->addWidget(version_);

    automatic_->setText(text("Automatisch nach Updates suchen", "Automatically check for updates"));
    automatic_->setFont(textFont(TextStyle::body));
    // The box must stand out from the panel's dark fill.
    QPalette box = automatic_->palette();
    box.setColor(QPalette::Base, QColor(0x4a, 0x4d, 0x52));
    box.setColor(QPalette::Text, GlassPalette::primaryText());
    box.setColor(QPalette::WindowText, GlassPalette::primaryText());
    automatic_->setPalette(box);
    content()->addWidget(automatic_);
    connect(automatic_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != updates_.automaticChecks()) {
            updates_.setAutomaticChecks(on);
        }
    });

    check_->setText(text("Nach Updates suchen …", "Check for Updates…"));
    content()->addWidget(check_, 0, Qt::AlignLeft);
    connect(check_, &QAbstractButton::clicked, this, [this] { updates_.check(); });

    note_->setText(
        text("Du entscheidest, wann ein Update installiert wird. Deine Einstellungen bleiben dabei "
             "erhalten.",
             "You choose when to install an update. Your settings are kept across the update."));
    content()->addWidget(note_);

    connect(&binding_, &ModelBinding::changed, this, &OrbUpdateCard::refresh);
    refresh();
}

void OrbUpdateCard::refresh() {
    check_->setEnabled(updates_.canCheck.get());
    const QSignalBlocker quiet(automatic_);
    automatic_->setChecked(updates_.automaticChecks());
}

} // namespace loomia
