/*
 * Builds list mode's panel: a header with the archive's name and three buttons, over the contents
 * browser. The buttons and Escape call the model directly. refresh() derives the name, the
 * translated texts and which buttons are enabled from the model. It reruns when the listed
 * archive, the busy state, the log or the language changes. While the model is busy every button
 * is disabled, and Escape follows the close button's enabled state.
 */
#include "ui/main/ArchiveContentsPanel.h"

#include "model/ArchiveModel.h"
#include "ui/browser/ArchiveBrowserView.h"
#include "ui/browser/SymbolGlyph.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/MiddleElidedLabel.h"
#include "ui/layout/Layouts.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/QtStrings.h"
#include "ui/style/SymbolIcon.h"
#include "ui/text/UiText.h"

#include <QShortcut>

namespace loomia {

ArchiveContentsPanel::ArchiveContentsPanel(std::shared_ptr<ArchiveModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), binding_(model_), name_(new MiddleElidedLabel),
      saveLog_(new CompatibleGlassButton), other_(new CompatibleGlassButton),
      close_(new CompatibleGlassButton), browser_(new ArchiveBrowserView(model_)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = column(this, 12, QMargins(20, 12, 20, 12));
    auto* header = row(stack, 8);
    header->addWidget(new SymbolGlyph(QStringLiteral("archivebox"), 16, GlassPalette::goldOrange()));
    name_->setFont(textFont(TextStyle::headline));
    header->addWidget(name_, 1);
    // This button shows only an icon; its wording lives in the tooltip and accessible name set in
    // refresh().
    saveLog_->setIcon(SymbolIcon::icon(QStringLiteral("square.and.arrow.down"), GlassPalette::primaryText()));
    close_->setIcon(SymbolIcon::icon(QStringLiteral("xmark"), GlassPalette::primaryText()));
    for (CompatibleGlassButton* button : {saveLog_, other_, close_}) {
        header->addWidget(button);
    }
    stack->addWidget(browser_, 1);

    connect(saveLog_, &QAbstractButton::clicked, this, [this] { model_->saveLog(); });
    connect(other_, &QAbstractButton::clicked, this, [this] { model_->chooseFiles(); });
    connect(close_, &QAbstractButton::clicked, this, &ArchiveContentsPanel::closeListing);
    // Escape anywhere in the window closes the listing while the panel shows;
    // a sheet over the window takes Escape for itself first.
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    // Window context: the shortcut fires wherever focus is in the window, but only while this
    // panel is visible.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // Checking the button keeps Escape inert while a job runs, just like the disabled button.
        if (close_->isEnabled()) {
            closeListing();
        }
    });

    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.any({&model_->listedArchive, &model_->busy, &model_->log, &model_->language})) {
            refresh();
        }
    });
    refresh();
}

void ArchiveContentsPanel::closeListing() {
    model_->closeListing();
}

void ArchiveContentsPanel::refresh() {
    const ArchiveModel& model = *model_;
    const std::optional<std::filesystem::path>& listed = model.listedArchive.get();
    // Only the archive's file name is shown, and with no listing the name is cleared.
    name_->setFullText(listed ? shownPath(listed->filename()) : QString());
    saveLog_->setToolTip(UiText::tr(model, "Protokoll speichern …"));
    saveLog_->setAccessibleName(saveLog_->toolTip());
    other_->setText(UiText::tr(model, "Anderes Archiv …"));
    close_->setText(UiText::tr(model, "Schließen"));
    const bool idle = !model.busy.get();
    // Saving also needs a non-empty log; for example, idle with an empty log keeps the button
    // disabled.
    saveLog_->setEnabled(idle && !model.log.get().empty());
    other_->setEnabled(idle);
    close_->setEnabled(idle);
}

} // namespace loomia
