/*
 * Builds the update card once, in the given language, and keeps its two live controls in step with
 * an update controller. The constructor lays out the title, the installed release, the
 * automatic-check box, the check button and the note. The box and the button write to the
 * controller. The binding on the controller's observers calls refresh on the next event-loop turn
 * after any announced change.
 */
#include "ui/about/OrbUpdateCard.h"

#include "model/ShownText.h"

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

OrbUpdateCard::OrbUpdateCard(const std::string& language, QWidget* parent)
    : OrbUpdateCard(language, AppUpdates::shared(), parent) {}

// The binding is given no owner, so nothing keeps the controller alive for the card. The
// referenced controller must therefore outlive the card.
OrbUpdateCard::OrbUpdateCard(const std::string& language, AppUpdates& updates, QWidget* parent)
    : OrbPanel(parent), updates_(updates), binding_(updates.observers, nullptr),
      version_(label({}, LabelStyle{.style = TextStyle::body})), automatic_(new TintedCheckBox),
      check_(new CompatibleGlassButton({}, true)), note_(caption({}, nullptr, TextStyle::caption)) {
    // Each German key is looked up in the card's language once, at build time. Texts follow a new
    // language only when a new card is built.
    const auto text = [&language](std::string_view german) {
        return QString::fromStdString(shownText(german, language));
    };
    auto* title = row(content(), 6);
    auto* icon = new QLabel;
    icon->setPixmap(
        QPixmap::fromImage(SymbolIcon::image(QStringLiteral("arrow.triangle.2.circlepath"), QSize(16, 16),
                                             GlassPalette::primaryText(), devicePixelRatioF())));
    title->addWidget(icon);
    title->addWidget(label(QStringLiteral("Updates"), LabelStyle{.style = TextStyle::headline}));
    title->addStretch();

    version_->setText(text("Installiert: Version ") + installedVersion() + QStringLiteral(" · Build ") +
                      installedBuild());
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    content()->addWidget(version_);

    automatic_->setText(text("Automatisch nach Updates suchen"));
    automatic_->setFont(textFont(TextStyle::body));
    // The box must stand out from the panel's dark fill.
    QPalette box = automatic_->palette();
    box.setColor(QPalette::Base, QColor(0x4a, 0x4d, 0x52));
    box.setColor(QPalette::Text, GlassPalette::primaryText());
    box.setColor(QPalette::WindowText, GlassPalette::primaryText());
    automatic_->setPalette(box);
    content()->addWidget(automatic_);
    // The controller is written only when the box differs from the stored setting, so a toggle
    // that matches the setting stores nothing.
    connect(automatic_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != updates_.automaticChecks()) {
            updates_.setAutomaticChecks(on);
        }
    });

    check_->setText(text("Nach Updates suchen …"));
    content()->addWidget(check_, 0, Qt::AlignLeft);
    connect(check_, &QAbstractButton::clicked, this, [this] { updates_.check(); });

    note_->setText(text(
        "Du entscheidest, wann ein Update installiert wird. Deine Einstellungen bleiben dabei erhalten."));
    content()->addWidget(note_);

    connect(&binding_, &ModelBinding::changed, this, &OrbUpdateCard::refresh);
    refresh();
}

// Re-reads the controller. The button follows canCheck. The box is set under a signal blocker, so
// mirroring the setting does not fire toggled and write the value straight back.
void OrbUpdateCard::refresh() {
    check_->setEnabled(updates_.canCheck.get());
    const QSignalBlocker quiet(automatic_);
    automatic_->setChecked(updates_.automaticChecks());
}

} // namespace loomia
