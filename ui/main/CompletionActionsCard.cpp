/*
 * Shows the checkboxes for what happens after a job succeeds, each bound to a pack or an unpack
 * setting depending on the model's mode. The completionActions table pairs each box's two texts
 * with its two member pointers. flag() picks the member for the current mode, so the click handler
 * and refresh() read and write the same setting. refresh() sets texts and checks from the model
 * and shows the background caption only when the menu bar is on and a tray is available. It also
 * disables the whole card while a job runs.
 */
#include "ui/main/CompletionActionsCard.h"

#include "model/ArchiveModel.h"
#include "ui/components/SymbolHeadline.h"
#include "ui/components/TintedCheckBox.h"
#include "ui/layout/Layouts.h"
#include "ui/text/UiText.h"

#include <QSystemTrayIcon>

namespace loomia {

namespace {

// One checkbox: its text and setting per purpose.
struct CompletionAction {
    std::string_view packText;
    std::string_view unpackText;
    // Member pointers, so one table entry can reach its setting on whichever model the card holds.
    Published<bool> ArchiveModel::*packFlag;
    Published<bool> ArchiveModel::*unpackFlag;
};

// The click handler and refresh() index this table by box position, so entry i drives box i.
const std::array<CompletionAction, 4> completionActions{{
    {"Originale nach dem Packen in den Papierkorb", "Archive nach dem Entpacken in den Papierkorb",
     &ArchiveModel::trashAfterPacking, &ArchiveModel::trashAfterUnpacking},
    {"Ergebnis im Finder anzeigen", "Ergebnis im Finder anzeigen", &ArchiveModel::revealAfterPacking,
     &ArchiveModel::revealAfterUnpacking},
    {"App-Fenster nach Abschluss öffnen", "App-Fenster nach Abschluss öffnen",
     &ArchiveModel::openAfterPacking, &ArchiveModel::openAfterUnpacking},
    {"Loomia nach dem Packen schließen", "Loomia nach dem Entpacken schließen",
     &ArchiveModel::closeAfterPacking, &ArchiveModel::closeAfterUnpacking},
}};

// The setting a checkbox stands for in the model's current mode.
Published<bool>& flag(ArchiveModel& model, const CompletionAction& action) {
    // Any mode other than unpack uses the pack setting.
    return model.*(model.mode.get() == Mode::unpack ? action.unpackFlag : action.packFlag);
}

} // namespace

CompletionActionsCard::CompletionActionsCard(std::shared_ptr<ArchiveModel> model,
                                             std::function<bool()> trayAvailable, QWidget* parent)
    : WorkCard(parent, 22), model_(std::move(model)),
      trayAvailable_(trayAvailable ? std::move(trayAvailable)
                                   : [] { return QSystemTrayIcon::isSystemTrayAvailable(); }),
      binding_(model_), headline_(new SymbolHeadline(QStringLiteral("checklist"))),
      queueCaption_(caption({})), backgroundCaption_(caption({})) {
    auto* stack = column(this, 12, QMargins(16, 16, 16, 16));
    stack->addWidget(headline_);
    for (std::size_t index = 0; index < boxes_.size(); ++index) {
        auto* box = new TintedCheckBox;
        boxes_[index] = box;
        stack->addWidget(box);
        // A click writes the setting; the box then shows what the model keeps
        // (switching one of open and quit on switches the other off).
        connect(box, &QAbstractButton::clicked, this,
                [this, index](bool on) { flag(*model_, completionActions[index]).set(on); });
    }
    stack->addWidget(queueCaption_);
    stack->addWidget(backgroundCaption_);

    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.any({&model_->mode, &model_->trashAfterPacking, &model_->trashAfterUnpacking,
                         &model_->revealAfterPacking, &model_->revealAfterUnpacking,
                         &model_->openAfterPacking, &model_->openAfterUnpacking, &model_->closeAfterPacking,
                         &model_->closeAfterUnpacking, &model_->showMenuBar, &model_->busy,
                         &model_->language})) {
            refresh();
        }
    });
    refresh();
}

void CompletionActionsCard::setTrayAvailability(std::function<bool()> trayAvailable) {
    // An empty function is ignored, and the current check stays in place.
    if (trayAvailable) {
        trayAvailable_ = std::move(trayAvailable);
        refresh();
    }
}

void CompletionActionsCard::refresh() {
    ArchiveModel& model = *model_;
    const bool unpacking = model.mode.get() == Mode::unpack;
    headline_->setText(UiText::tr(model, "Nach erfolgreichem Abschluss"));
    for (std::size_t index = 0; index < boxes_.size(); ++index) {
        const CompletionAction& action = completionActions[index];
        boxes_[index]->setText(UiText::tr(model, unpacking ? action.unpackText : action.packText));
        boxes_[index]->setChecked(flag(model, action).get());
        // Updated because a new text, after a mode or language switch, can change the box's size
        // hint.
        boxes_[index]->updateGeometry();
    }
    queueCaption_->setText(UiText::tr(
        model, "Gilt für die gesamte Warteschlange. Bei Fehlern oder Abbruch bleibt Loomia geöffnet."));
    backgroundCaption_->setText(UiText::tr(
        model, "Beim automatischen Schließen bleiben das Menüleisten-Symbol und Loomia im Hintergrund "
               "aktiv. Über Beenden wird die App vollständig geschlossen."));
    // The note about staying in the background is only relevant when the menu bar icon is enabled
    // and a tray actually exists.
    backgroundCaption_->setVisible(model.showMenuBar.get() && trayAvailable_());
    // Disabling the card disables every box in it, so no setting can change during a job.
    setEnabled(!model.busy.get());
}

} // namespace loomia
