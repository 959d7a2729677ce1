/*
 * Draws the drop area's card and takes dropped or chosen files into the model. refresh sets the
 * symbol, the count line, the hint and the button from files, mode and busy. The drag handlers
 * toggle dropTarget_, which paintEvent turns into a gold tint and a thicker contour. A drop
 * gathers the drag's local file URLs, hands them to the model's accept, and then reports the drop
 * as taken or ignored depending on whether a job runs.
 */
#include "ui/main/DropZone.h"

#include "model/ArchiveModel.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/layout/Layouts.h"
#include "ui/style/ContinuousShape.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/QtStrings.h"
#include "ui/style/SymbolIcon.h"
#include "ui/text/UiText.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace loomia {

namespace {

// Fill and both contours use this radius, so they line up.
constexpr qreal radius = 22;

} // namespace

DropZone::DropZone(std::shared_ptr<ArchiveModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), binding_(model_), icon_(new QLabel),
      mainLine_(label({}, LabelStyle{.style = TextStyle::headline})), hint_(caption({})),
      choose_(new CompatibleGlassButton) {
    setAcceptDrops(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setPalette(darkPalette());
    setMinimumHeight(52 + 32);
    // The zone spans the available width but keeps a fixed height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* line = row(this, 14, QMargins(16, 16, 16, 16));
    icon_->setFixedSize(28, 28);
    line->addWidget(icon_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    texts->setAlignment(Qt::AlignVCenter);
    texts->addWidget(mainLine_);
    texts->addWidget(hint_);
    // The text column takes stretch 1, which pushes the choose button to the right edge.
    line->addLayout(texts, 1);
    line->addSpacing(4);
    choose_->setControlSize(CompatibleGlassButton::ControlSize::large);
    line->addWidget(choose_);
    connect(choose_, &QAbstractButton::clicked, this, [this] { model_->chooseFiles(); });
    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.any({&model_->files, &model_->mode, &model_->busy, &model_->language})) {
            refresh();
        }
    });
    refresh();
}

void DropZone::refresh() {
    const ArchiveModel& model = *model_;
    const std::size_t count = model.files.get().size();
    const bool empty = count == 0;
    // Plus symbol while nothing is chosen, checkmark otherwise; the pixmap is rendered at the
    // screen's pixel ratio so it stays sharp.
    icon_->setPixmap(
        SymbolIcon::icon(empty ? QStringLiteral("plus.circle") : QStringLiteral("checkmark.circle"),
                         GlassPalette::goldOrange())
            .pixmap(QSize(28, 28), devicePixelRatioF()));
    if (empty) {
        mainLine_->setText(UiText::tr(model, model.mode.get() == Mode::pack ? "Dateien & Ordner hier ablegen"
                                                                            : "Archiv hier ablegen"));
    } else {
        // The count comes first, then the singular or plural phrase: 1 gives the singular, 3 gives
        // "3" and the plural.
        mainLine_->setText(QString::number(count) + ' ' +
                           UiText::tr(model, count == 1 ? "Element ausgewählt" : "Elemente ausgewählt"));
    }
    // The split-archive hint only concerns archives, so it hides in pack mode.
    hint_->setVisible(model.mode.get() != Mode::pack);
    hint_->setText(UiText::tr(model, "Bei geteilten Archiven den ersten Teil wählen."));
    choose_->setText(UiText::tr(model, empty ? "Auswählen …" : "Weitere auswählen …"));
    // Only the button is disabled while busy; drops still reach the model.
    choose_->setEnabled(!model.busy.get());
    choose_->updateGeometry();
}

void DropZone::setDropTarget(bool on) {
    // Repainting only on a real change avoids redraws on every drag event.
    if (dropTarget_ != on) {
        dropTarget_ = on;
        update();
    }
}

void DropZone::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = continuousRoundedRect(rect(), radius);
    painter.fillPath(shape, GlassPalette::workFill());
    if (dropTarget_) {
        QColor gold = GlassPalette::goldOrange();
        // The gold is laid over the normal fill at 22 % opacity, so the fill shows through.
        gold.setAlphaF(0.22f);
        painter.fillPath(shape, gold);
    }
    strokeInnerContour(painter, rect(), radius, GlassPalette::goldOrange(), GlassPalette::contourWidth);
    if (dropTarget_) {
        // A second, 2-wide contour is drawn over the regular one to mark the target.
        strokeInnerContour(painter, rect(), radius, GlassPalette::goldOrange(), 2);
    }
}

void DropZone::dragEnterEvent(QDragEnterEvent* event) {
    // Drags without URLs are not accepted, so the zone stays unlit and Qt sends it no drop for
    // them.
    if (event->mimeData()->hasUrls()) {
        setDropTarget(true);
        event->acceptProposedAction();
    }
}

void DropZone::dragLeaveEvent(QDragLeaveEvent*) {
    setDropTarget(false);
}

void DropZone::dropEvent(QDropEvent* event) {
    setDropTarget(false);
    std::vector<std::filesystem::path> urls;
    for (const QUrl& url : event->mimeData()->urls()) {
        // URLs that are not local files are skipped; the list handed on may be empty.
        if (url.isLocalFile()) {
            urls.push_back(toPath(url.toLocalFile()));
        }
    }
    // Handed on whatever the state; the drop counts as taken only when no job
    // runs afterwards.
    model_->accept(urls);
    if (model_->busy.get()) {
        event->ignore();
    } else {
        event->acceptProposedAction();
    }
}

} // namespace loomia
