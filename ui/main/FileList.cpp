/*
 * Shows the model's files as rows with a remove action and writes removals back to the model.
 * Binding changes refresh the row model when files change, redraw the actions when busy or
 * language change, and rename the list on a language change.
 */
#include "ui/main/FileList.h"

#include "model/ArchiveModel.h"
#include "ui/components/ActionRowsView.h"
#include "ui/layout/Layouts.h"
#include "ui/main/FileRowDelegate.h"
#include "ui/main/FileRowsModel.h"
#include "ui/style/WindowMeasures.h"
#include "ui/text/UiText.h"

#include <algorithm>

namespace loomia {

FileList::FileList(std::shared_ptr<ArchiveModel> model, QWidget* parent)
    : WorkCard(parent, 22), model_(std::move(model)), binding_(model_),
      rows_(new FileRowsModel(model_, this)), view_(new ActionRowsView(new FileRowDelegate(*rows_))) {
    view_->setModel(rows_);
    view_->setDeleteKeysPress(true);
    view_->setHeightLimit(WindowMeasures::listHeightLimit);
    column(this, 0)->addWidget(view_);
    // The row is mapped to its file through the row model at the moment the action fires.
    connect(view_, &ActionRowsView::actionTriggered, this, [this](int row) { remove(rows_->file(row)); });
    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.contains(model_->files)) {
            rows_->refresh();
        }
        if (changed.any({&model_->busy, &model_->language})) {
            view_->actionsChanged();
        }
        if (changed.contains(model_->language)) {
            nameList();
        }
    });
    nameList();
}

void FileList::nameList() {
    view_->setAccessibleName(UiText::tr(*model_, "Ausgewählte Objekte"));
}

void FileList::remove(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> kept = model_->files.get();
    // std::erase removes every path equal to the clicked one, not just the first.
    std::erase(kept, file);
    model_->files.set(std::move(kept));
    // Every removal also empties the queue.
    model_->queue.set({});
}

} // namespace loomia
