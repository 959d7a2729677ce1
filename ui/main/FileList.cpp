#include "ui/main/FileList.h"

#include "model/ArchiveModel.h"
#include "ui/layout/Layouts.h"
#include "ui/style/FileIcons.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/QtStrings.h"
#include "ui/style/SymbolIcon.h"
#include "ui/text/UiText.h"

#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace loomia {

FileList::FileList(std::shared_ptr<ArchiveModel> model, QWidget* parent)
    : WorkCard(parent, 22), model_(std::move(model)), binding_(model_), rows_(column(this, 0)) {
    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.any({&model_->files, &model_->busy, &model_->language})) {
            rebuild();
        }
    });
    rebuild();
}

void FileList::rebuild() {
    while (std::unique_ptr<QLayoutItem> item{rows_->takeAt(0)}) {
        std::unique_ptr<QWidget> gone(item->widget());
    }
    const ArchiveModel& model = *model_;
    for (const std::filesystem::path& file : model.files.get()) {
        auto* entry = new QWidget;
        auto* line = row(entry, 6, QMargins(9, 9, 9, 9));
        auto* icon = new QLabel;
        icon->setPixmap(fileIcon(qpath(file)).pixmap(QSize(24, 24), devicePixelRatioF()));
        icon->setFixedSize(24, 24);
        line->addWidget(icon);
        auto* name = label(qpath(file.filename()), LabelStyle{});
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(name, 1);
        auto* remove = new QToolButton;
        remove->setIcon(SymbolIcon::icon(QStringLiteral("xmark.circle.fill"), GlassPalette::secondaryText()));
        remove->setIconSize(QSize(16, 16));
        remove->setAutoRaise(true);
        remove->setToolTip(UiText::tr(model, "Entfernen"));
        remove->setAccessibleName(UiText::tr(model, "Entfernen"));
        remove->setEnabled(!model.busy.get());
        connect(remove, &QToolButton::clicked, this, [this, file] { this->remove(file); });
        line->addWidget(remove);
        rows_->addWidget(entry);
    }
}

void FileList::remove(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> kept = model_->files.get();
    std::erase(kept, file);
    model_->files.set(std::move(kept));
    model_->queue.set({});
}

} // namespace loomia
