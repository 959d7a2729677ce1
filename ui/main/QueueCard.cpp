#include "ui/main/QueueCard.h"

#include "model/ArchiveModel.h"
#include "platform/DesktopServices.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/MiddleElidedLabel.h"
#include "ui/layout/Layouts.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/QtStrings.h"
#include "ui/style/SymbolIcon.h"
#include "ui/text/UiText.h"

#include <QLabel>

namespace loomia {

namespace {

QLabel* elided(const QString& name) {
    auto* text = new MiddleElidedLabel;
    text->setFullText(name);
    return text;
}

QColor systemOrange() {
    return QColor(0xff, 0x9f, 0x0a);
}

} // namespace

QueueCard::QueueCard(std::shared_ptr<ArchiveModel> model, DesktopServices& desktop, QWidget* parent)
    : WorkCard(parent, 22), model_(std::move(model)), desktop_(desktop), binding_(model_),
      title_(label({}, LabelStyle{.style = TextStyle::headline})) {
    setFont(textFont(TextStyle::callout));
    auto* stack = column(this, 10, QMargins(16, 16, 16, 16));
    auto* heading = row(stack, 6);
    auto* icon = new QLabel;
    icon->setPixmap(SymbolIcon::icon(QStringLiteral("list.number"), GlassPalette::primaryText())
                        .pixmap(QSize(15, 15), devicePixelRatioF()));
    heading->addWidget(icon);
    heading->addWidget(title_, 1);
    rows_ = column(stack, 10);
    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.any({&model_->queue, &model_->files, &model_->language})) {
            rebuild();
        }
    });
    rebuild();
}

void QueueCard::rebuild() {
    while (std::unique_ptr<QLayoutItem> item{rows_->takeAt(0)}) {
        std::unique_ptr<QWidget> gone(item->widget());
    }
    const ArchiveModel& model = *model_;
    title_->setText(UiText::tr(model, "Archiv-Warteschlange"));
    if (model.queue.get().empty()) {
        int position = 1;
        for (const std::filesystem::path& file : model.files.get()) {
            addWaitingRow(position++, file);
        }
    } else {
        for (const ArchiveQueueItem& item : model.queue.get()) {
            addItemBlock(item);
        }
    }
}

void QueueCard::addWaitingRow(int position, const std::filesystem::path& file) {
    auto* entry = new QWidget;
    auto* line = row(entry, 8);
    line->addWidget(new QLabel(QString::number(position) + '.'));
    line->addWidget(elided(shownPath(file.filename())), 1);
    line->addWidget(caption(UiText::tr(*model_, "Wartet"), nullptr, TextStyle::callout));
    rows_->addWidget(entry);
}

void QueueCard::addItemBlock(const ArchiveQueueItem& item) {
    const ArchiveModel& model = *model_;
    auto* block = new QWidget;
    auto* stack = column(block, 3);
    auto* line = row(stack, 8);
    line->addWidget(new QLabel(QString::number(item.id + 1) + '.'));
    line->addWidget(elided(shownPath(item.archive.filename())), 1);
    auto* state = new QLabel(UiText::tr(model, rawValue(item.state)));
    state->setFont(textFont(12, QFont::Medium));
    line->addWidget(state);
    if (item.message) {
        // At most three lines: held to the top, so a longer message loses its
        // end rather than its beginning.
        auto* message = label(UiText::shownText(model, *item.message),
                              LabelStyle{.style = TextStyle::caption,
                                         .color = systemOrange(),
                                         .wrap = true,
                                         .alignment = Qt::AlignLeft | Qt::AlignTop});
        message->setMaximumHeight(message->fontMetrics().lineSpacing() * 3);
        stack->addWidget(message);
    }
    if (item.output) {
        auto* reveal = new CompatibleGlassButton(UiText::tr(model, "Im Finder zeigen"));
        reveal->setControlSize(CompatibleGlassButton::ControlSize::small);
        const std::filesystem::path output = *item.output;
        connect(reveal, &QAbstractButton::clicked, this, [this, output] { desktop_.reveal(output); });
        stack->addWidget(reveal, 0, Qt::AlignLeft);
    }
    rows_->addWidget(block);
}

} // namespace loomia
