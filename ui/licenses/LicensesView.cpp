/*
 * Builds the credits sheet as a header, a fixed note and a scrolling page, then keeps its texts in
 * the model's language. Each translatable label is registered with its German key through
 * translated(). refreshTexts() re-applies all of them, along with the Finished text and the
 * picker's options, once at the end of construction and again on every language change. The picker
 * reads and writes document_ through two lambdas, and each choice goes through setDocument(),
 * which refreshes the picker and re-reads the file. The sections must be built before the first
 * refreshTexts(), since it uses finished_ and picker_.
 */
#include "ui/licenses/LicensesView.h"

#include "model/ArchiveModel.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/WorkCard.h"
#include "ui/layout/Layouts.h"
#include "ui/layout/ScrollPage.h"
#include "ui/licenses/LicenseCatalog.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/QtStrings.h"
#include "ui/style/ResourceFolder.h"
#include "ui/text/UiText.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>

namespace loomia {

namespace {

// Returns its argument so it can wrap a label inside addWidget calls.
QLabel* selectable(QLabel* text) {
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return text;
}

QLabel* headline() {
    // Empty text: translated() registers the label and refreshTexts() fills it in.
    return label({}, LabelStyle{.style = TextStyle::headline});
}

// The list scrolls on the sheet's own glass, inside its padding (the sheet
// overlay lays an opaque ground under the card, so nothing behind the
// sheet shows through).
QScrollArea* sheetScrollArea() {
    auto* scroll = new QScrollArea;
    // A zero corner lets the bars run the area's full height.
    setUpScrollPage(*scroll, 0);
    return scroll;
}

} // namespace

// Without a folder argument, ResourceFolder::path() is used. binding_ is built from model_, which
// is declared before it and so is already initialised.
LicensesView::LicensesView(std::shared_ptr<ArchiveModel> model, std::optional<QString> resources,
                           QWidget* parent)
    : GlassCard(parent, 28, true), model_(std::move(model)), binding_(model_),
      resources_(resources ? std::move(resources) : std::optional<QString>(ResourceFolder::path())),
      text_(new QLabel), scroll_(sheetScrollArea()) {
    auto* stack = column(this, 18, QMargins(26, 26, 26, 26));
    addHeader(stack);
    // Registered like every other label, so the note also follows language changes.
    stack->addWidget(translated(caption({}, nullptr, TextStyle::callout),
                                "Alle Hinweise und Original-Lizenztexte sind in der App gespeichert und ohne "
                                "Internet verfügbar."));

    // As tall as its sections at the width it gets, so nothing is left to
    // scroll into below the document.
    auto* page = new ScrollPage;
    auto* list = column(page, 20, QMargins(0, 0, 12, 0));
    addToolOverview(list);
    addDocumentSection(list);
    showScrollPage(*scroll_, page);
    // Stretch 1 gives the scroll area all the height left after the header and the note, so when
    // the sheet is short only the page scrolls.
    stack->addWidget(scroll_, 1);

    // Only language changes matter here; any other model change leaves the sheet as it is.
    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.contains(model_->language)) {
            refreshTexts();
        }
    });
    refreshTexts();
}

QLabel* LicensesView::translated(QLabel* label, std::string_view german) {
    // The label is only recorded here; its text is set on each refreshTexts() run.
    texts_.push_back({label, german});
    return label;
}

// The title and the Finished button.
void LicensesView::addHeader(QVBoxLayout* stack) {
    auto* header = row(stack, 8);
    header->addWidget(
        translated(label({}, LabelStyle{.style = TextStyle::title2}), "Lizenzen & Archivformate"));
    header->addStretch();
    // Its text is set in refreshTexts(), which runs after all sections are built.
    finished_ = new CompatibleGlassButton({}, true);
    header->addWidget(finished_);
    connect(finished_, &QAbstractButton::clicked, this, &LicensesView::finished);
}

// The extraction formats, one card per tool group, and the heading of the licence documents.
void LicensesView::addToolOverview(QVBoxLayout* list) {
    list->addWidget(translated(headline(), "Entpackformate"));
    list->addWidget(selectable(label(qs(LicenseCatalog::extractionFormats), LabelStyle{.wrap = true})));
    list->addWidget(translated(headline(), "Werkzeuge und Zuordnung"));
    for (const LicenseGroup& group : LicenseCatalog::groups()) {
        auto* card = new WorkCard(nullptr, 12);
        // The card's object name is the group's id, for example "zstd".
        card->setObjectName(qs(group.id));
        auto* inside = column(card, 6, QMargins(14, 14, 14, 14));
        inside->addWidget(
            translated(label({}, LabelStyle{.style = TextStyle::headline, .wrap = true}), group.title));
        inside->addWidget(
            translated(label({}, LabelStyle{.style = TextStyle::callout, .wrap = true}), group.formats));
        // The licence line gets the caption's secondary colour and its default caption style.
        inside->addWidget(translated(caption({}), group.license));
        list->addWidget(card);
    }
    list->addWidget(translated(
        caption({}), "Die Übersicht beschreibt die verwendeten Werkzeuge. Maßgeblich bleiben die "
                     "unveränderten Original-Lizenztexte. Einschränkungen einzelner Archivvarianten "
                     "stehen unter Formate."));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,40); border: none;"));
    list->addWidget(divider);
    list->addWidget(translated(headline(), "Original-Lizenztexte"));
}

// The document picker, its button at the trailing edge, and the chosen document's text.
void LicensesView::addDocumentSection(QVBoxLayout* list) {
    // Built empty; refreshTexts() later gives it its title, its binding to document_ and its
    // options.
    picker_ = new OrangeMenuPicker<QString>({}, {}, {});
    list->addWidget(picker_);

    auto* textCard = new WorkCard(nullptr, 12);
    auto* textInside = column(textCard, 0, QMargins(14, 14, 14, 14));
    // A monospaced font keeps column-aligned licence texts aligned, and wrapping keeps long lines
    // within the card's width.
    text_->setFont(monospacedFont(11));
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    selectable(text_);
    textInside->addWidget(text_);
    list->addWidget(textCard);
}

void LicensesView::refreshTexts() {
    const ArchiveModel& model = *model_;
    for (const TranslatedLabel& text : texts_) {
        text.label->setText(UiText::tr(model, text.german));
    }
    finished_->setText(UiText::tr(model, "Fertig"));
    // Rebuilt on every language change because the option titles are translated; the filenames
    // stay the option values.
    std::vector<OrangeMenuPicker<QString>::Option> documents;
    for (const LicenseDocument& document : LicenseCatalog::documents()) {
        documents.push_back({qs(document.filename), UiText::tr(model, document.title)});
    }
    // The setter goes through setDocument(), so a pick from the menu also refreshes the picker and
    // reloads the text.
    picker_->setInputs(UiText::tr(model, "Dokument"),
                       {[this] { return document_; }, [this](const QString& file) { setDocument(file); }},
                       std::move(documents));
    // Re-read so that the failure message, if it is shown, appears in the new language.
    showDocument();
}

void LicensesView::setDocument(const QString& filename) {
    // No check here: for an unlisted name, read() returns nothing and the failure message is
    // shown.
    document_ = filename;
    picker_->refresh();
    showDocument();
}

void LicensesView::showDocument() {
    // Read afresh every time: nothing is cached.
    const std::optional<QString> text = LicenseCatalog::read(document_, resources_);
    // The file is read on every call, so a document replaced on disk shows its new text at the
    // next choice or language change.
    text_->setText(text ? *text : UiText::tr(*model_, "Lizenztext konnte nicht geladen werden."));
}

} // namespace loomia
