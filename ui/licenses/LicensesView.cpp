#include "ui/licenses/LicensesView.h"

#include "model/ArchiveModel.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/WorkCard.h"
#include "ui/layout/Layouts.h"
#include "ui/licenses/LicenseCatalog.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/QtStrings.h"
#include "ui/style/ResourceFolder.h"
#include "ui/style/ScrollBars.h"
#include "ui/text/UiText.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>

namespace loomia {

namespace {

using Translate = LicensesView::Translate;

QLabel* selectable(QLabel* text) {
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return text;
}

// A scroll area on the sheet's own ground, never on what is behind the sheet.
QScrollArea* sheetScrollArea() {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette ground = scroll->viewport()->palette();
    ground.setColor(QPalette::Window, GlassPalette::windowBackground());
    scroll->viewport()->setPalette(ground);
    scroll->viewport()->setAutoFillBackground(true);
    useOverlayScrollBars(*scroll);
    return scroll;
}

// The extraction formats, one card per tool group, and the heading of the licence documents.
void addToolOverview(QVBoxLayout* list, const Translate& tr) {
    list->addWidget(label(tr("Entpackformate"), LabelStyle{.style = TextStyle::headline}));
    list->addWidget(selectable(label(qs(LicenseCatalog::extractionFormats), LabelStyle{.wrap = true})));
    list->addWidget(label(tr("Werkzeuge und Zuordnung"), LabelStyle{.style = TextStyle::headline}));
    for (const LicenseGroup& group : LicenseCatalog::groups()) {
        auto* card = new WorkCard(nullptr, 12);
        card->setObjectName(qs(group.id));
        auto* inside = column(card, 6, QMargins(14, 14, 14, 14));
        inside->addWidget(label(tr(group.title), LabelStyle{.style = TextStyle::headline, .wrap = true}));
        inside->addWidget(label(tr(group.formats), LabelStyle{.style = TextStyle::callout, .wrap = true}));
        inside->addWidget(caption(tr(group.license)));
        list->addWidget(card);
    }
    list->addWidget(
        caption(tr("Die Übersicht beschreibt die verwendeten Werkzeuge. Maßgeblich bleiben die "
                   "unveränderten Original-Lizenztexte. Einschränkungen einzelner Archivvarianten "
                   "stehen unter Formate.")));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,40); border: none;"));
    list->addWidget(divider);
    list->addWidget(label(tr("Original-Lizenztexte"), LabelStyle{.style = TextStyle::headline}));
}

} // namespace

LicensesView::LicensesView(std::shared_ptr<ArchiveModel> model, std::optional<QString> resources,
                           QWidget* parent)
    : GlassCard(parent, 28, true), model_(std::move(model)),
      resources_(resources ? std::move(resources) : std::optional<QString>(ResourceFolder::path())),
      picker_(nullptr), text_(new QLabel), finished_(nullptr) {
    const ArchiveModel& shownModel = *model_;
    const Translate tr = [&shownModel](std::string_view german) { return UiText::tr(shownModel, german); };
    setFixedSize(720, 680);

    auto* stack = column(this, 18, QMargins(26, 26, 26, 26));
    addHeader(stack, tr);

    stack->addWidget(caption(tr("Alle Hinweise und Original-Lizenztexte sind in der App gespeichert und ohne "
                                "Internet verfügbar."),
                             nullptr, TextStyle::callout));

    QScrollArea* scroll = sheetScrollArea();
    auto* page = new QWidget;
    auto* list = column(page, 20, QMargins(0, 0, 12, 0));
    list->setAlignment(Qt::AlignTop);

    addToolOverview(list, tr);
    addDocumentSection(list, tr);
    // Wrapped texts ask for their height at the narrowest width; the spare
    // room goes below the last card, not between the rows.
    list->addStretch(1);

    scroll->setWidget(page);
    stack->addWidget(scroll, 1);
    showDocument();
}

// The title and the Finished button.
void LicensesView::addHeader(QVBoxLayout* stack, const Translate& tr) {
    auto* header = row(stack, 8);
    header->addWidget(label(tr("Lizenzen & Archivformate"), LabelStyle{.style = TextStyle::title2}));
    header->addStretch();
    finished_ = new CompatibleGlassButton(tr("Fertig"), true);
    header->addWidget(finished_);
    connect(finished_, &QAbstractButton::clicked, this, &LicensesView::finished);
}

// The document picker and the chosen document's text.
void LicensesView::addDocumentSection(QVBoxLayout* list, const Translate& tr) {
    std::vector<OrangeMenuPicker<QString>::Option> documents;
    for (const LicenseDocument& document : LicenseCatalog::documents()) {
        documents.push_back({qs(document.filename), tr(document.title)});
    }
    picker_ = new OrangeMenuPicker<QString>(
        tr("Dokument"), {[this] { return document_; }, [this](const QString& file) { setDocument(file); }},
        std::move(documents));
    auto* pickerRow = row(list, 8);
    pickerRow->addWidget(picker_);
    pickerRow->addStretch();

    auto* textCard = new WorkCard(nullptr, 12);
    auto* textInside = column(textCard, 0, QMargins(14, 14, 14, 14));
    text_->setFont(monospacedFont(11));
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    selectable(text_);
    textInside->addWidget(text_);
    list->addWidget(textCard);
}

void LicensesView::setDocument(const QString& filename) {
    document_ = filename;
    picker_->refresh();
    showDocument();
}

void LicensesView::showDocument() {
    // Read afresh every time: nothing is cached.
    const std::optional<QString> text = LicenseCatalog::read(document_, resources_);
    text_->setText(text ? *text : UiText::tr(*model_, "Lizenztext konnte nicht geladen werden."));
}

} // namespace loomia
