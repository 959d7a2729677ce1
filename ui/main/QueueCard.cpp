/*
 * Builds the queue card: a heading of symbol and translated title over an ActionRowsView that
 * shows QueueRowsModel's rows through a QueueRowDelegate. A triggered row action reveals that
 * row's output through DesktopServices; a change of queue or files refreshes the rows, and a
 * language change renames the title and lays the rows out again.
 */
#include "ui/main/QueueCard.h"

#include "model/ArchiveModel.h"
#include "platform/DesktopServices.h"
#include "ui/components/ActionRowsView.h"
#include "ui/layout/Layouts.h"
#include "ui/main/QueueRowDelegate.h"
#include "ui/main/QueueRowsModel.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/SymbolIcon.h"
#include "ui/style/WindowMeasures.h"
#include "ui/text/UiText.h"

#include <QLabel>

namespace loomia {

QueueCard::QueueCard(std::shared_ptr<ArchiveModel> model, DesktopServices& desktop, QWidget* parent)
    : WorkCard(parent, 22), model_(std::move(model)), desktop_(desktop), binding_(model_),
      title_(label({}, LabelStyle{.style = TextStyle::headline})), rows_(new QueueRowsModel(model_, this)),
      view_(new ActionRowsView(new QueueRowDelegate(*rows_))) {
    setFont(textFont(TextStyle::callout));
    auto* stack = column(this, 10, QMargins(16, 16, 16, 16));
    auto* heading = row(stack, 6);
    auto* icon = new QLabel;
    icon->setPixmap(SymbolIcon::icon(QStringLiteral("list.number"), GlassPalette::primaryText())
                        .pixmap(QSize(15, 15), devicePixelRatioF()));
    heading->addWidget(icon);
    heading->addWidget(title_, 1);
    view_->setModel(rows_);
    view_->setHeightLimit(WindowMeasures::listHeightLimit);
    stack->addWidget(view_);
    showTitle();

    connect(view_, &ActionRowsView::actionTriggered, this, [this](int row) {
        // Only a row holding an output path is revealed; any other row is ignored.
        if (const auto& output = rows_->row(row).output) {
            desktop_.reveal(*output);
        }
    });
    // Heights change only when a message or output comes or goes, so the view lays out again on
    // reshaped, while plain state changes only repaint their row.
    connect(rows_, &QueueRowsModel::reshaped, view_, &ActionRowsView::reshape);
    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.any({&model_->queue, &model_->files})) {
            rows_->refresh();
        }
        if (changed.contains(model_->language)) {
            showTitle();
            // Messages may take another number of lines in another language.
            view_->reshape();
        }
    });
}

void QueueCard::showTitle() {
    const QString title = UiText::tr(*model_, "Archiv-Warteschlange");
    title_->setText(title);
    // A screen reader names the list by the card's title.
    view_->setAccessibleName(title);
}

} // namespace loomia
