/*
 * Builds the scrolling page of the current work mode and keeps it in step with the model. The
 * constructor creates every section once and stacks them in a padded column under a header of
 * title, subtitle and mode badge, then hands the page to the scroll area. From then on the binding
 * calls refresh whenever the mode, files, language, format, queue or log change. refresh never
 * rebuilds widgets: it rewrites the header texts and switches each section's visibility from the
 * model's current values.
 */
#include "ui/main/WorkArea.h"

#include "model/ArchiveModel.h"
#include "ui/components/ModeBadge.h"
#include "ui/layout/Layouts.h"
#include "ui/layout/ScrollPage.h"
#include "ui/main/CompletionActionsCard.h"
#include "ui/main/DestinationCard.h"
#include "ui/main/DropZone.h"
#include "ui/main/FileList.h"
#include "ui/main/FormatCard.h"
#include "ui/main/LogSection.h"
#include "ui/main/PasswordField.h"
#include "ui/main/QueueCard.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/QtStrings.h"
#include "ui/text/UiText.h"

#include <QLabel>
#include <QScrollBar>

namespace loomia {

// Returns the untranslated subtitle, which refresh passes through UiText::tr with the model so it
// follows the model's language; a value outside the four cases gives the empty string.
std::string_view subtitle(Mode mode) {
    switch (mode) {
    case Mode::pack:
        return "Große Dateien. Kleine Pakete.";
    case Mode::unpack:
        return "Alles wieder an seinem Platz.";
    case Mode::list:
        return "Ein Blick ins Archiv.";
    case Mode::test:
        return "Gewissheit für deine Dateien.";
    }
    return "";
}

WorkArea::WorkArea(std::shared_ptr<ArchiveModel> model, DesktopServices& desktop, QWidget* parent)
    : QScrollArea(parent), model_(std::move(model)), binding_(model_),
      title_(label({}, LabelStyle{.style = TextStyle::title})),
      subtitle_(label({}, LabelStyle{.color = GlassPalette::secondaryText()})), badge_(new ModeBadge({})),
      dropZone_(new DropZone(model_)), fileList_(new FileList(model_)),
      destinationCard_(new DestinationCard(model_)), formatCard_(new FormatCard(model_)),
      completionActionsCard_(new CompletionActionsCard(model_)), queueCard_(new QueueCard(model_, desktop)),
      passwordField_(new PasswordField(model_)), logSection_(new LogSection(model_)) {
    // The action bar lies under the page, so it ends in no rounded corner.
    setUpScrollPage(*this, 0);
    setAttribute(Qt::WA_TranslucentBackground);

    // The page is translucent like the scroll area, so the window's background shows through both.
    auto* page = new ScrollPage;
    page->setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = column(page, 16, QMargins(20, 20, 20, 20));
    auto* header = row(stack, 8);
    auto* titles = column(header, 6);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addStretch();
    header->addWidget(badge_);
    stack->addWidget(dropZone_);
    stack->addWidget(fileList_);
    stack->addWidget(destinationCard_);
    stack->addWidget(formatCard_);
    stack->addWidget(completionActionsCard_);
    stack->addWidget(queueCard_);
    stack->addWidget(passwordField_);
    stack->addWidget(logSection_);
    stack->addStretch();
    showScrollPage(*this, page);

    // Changes to other properties are ignored, since refresh reads only these six.
    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.any({&model_->mode, &model_->files, &model_->language, &model_->format, &model_->queue,
                         &model_->log})) {
            refresh();
        }
    });
    // This first refresh fills the header and sets every visibility before the page is shown.
    refresh();
}

void WorkArea::refresh() {
    const ArchiveModel& model = *model_;
    const Mode mode = model.mode.get();
    // shownMode_ starts as pack, so the first refresh resets the scroll position only when the
    // model starts in another mode.
    if (mode != shownMode_) {
        // Another mode is another page: it opens at its title.
        shownMode_ = mode;
        verticalScrollBar()->setValue(0);
    }
    title_->setText(UiText::tr(model, rawValue(mode)));
    // The scroll area's accessible name follows the translated title.
    setAccessibleName(title_->text());
    subtitle_->setText(UiText::tr(model, loomia::subtitle(mode)));
    badge_->setSymbol(qs(symbol(mode)));
    const bool packing = mode == Mode::pack;
    const bool packingOrUnpacking = packing || mode == Mode::unpack;
    // Example: unpack mode with no files and an empty queue shows the destination and completion
    // cards but hides the file list and the queue card; a queued item alone is enough to bring the
    // queue card back.
    fileList_->setVisible(!model.files.get().empty());
    destinationCard_->setVisible(packingOrUnpacking);
    formatCard_->setVisible(packing);
    completionActionsCard_->setVisible(packingOrUnpacking);
    queueCard_->setVisible(mode == Mode::unpack && !(model.files.get().empty() && model.queue.get().empty()));
    // The password field shows in every mode except pack, and in pack only for a format that
    // canEncrypt accepts.
    passwordField_->setVisible(!packing || canEncrypt(model.format.get()));
    logSection_->setVisible(!model.log.get().empty());
}

} // namespace loomia
