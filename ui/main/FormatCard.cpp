/*
 * Builds a column of pickers for the archive's format, split size and compression. Each picker
 * reads and writes one `ArchiveModel` property through `bound`. `refresh` rebuilds every label and
 * option list in the current language and sets which views are visible. It runs once at
 * construction and again whenever the `ModelBinding` reports a change to one of the properties it
 * shows, to `busy` or to `language`. The custom size field writes the model only on user edits.
 */
#include "ui/main/FormatCard.h"

#include "model/ArchiveModel.h"
#include "ui/components/Divider.h"
#include "ui/components/RoundedTextField.h"
#include "ui/components/SymbolHeadline.h"
#include "ui/layout/Layouts.h"
#include "ui/style/QtStrings.h"
#include "ui/text/UiText.h"

namespace loomia {

namespace {

// Preset keys as stored in `model.split`. `refresh` compares against them, not against translated
// labels.
constexpr std::string_view customSizePreset = "Eigene Größe";
constexpr std::string_view noSplitPreset = "Nicht teilen";

// A picker's selection that reads and writes one of the model's properties.
template <class T>
typename OrangeMenuPicker<T>::Selection bound(ArchiveModel& model, Published<T> ArchiveModel::*property) {
    // The lambdas hold the model by reference, so it must outlive the picker; the card keeps it
    // alive through `model_`.
    return {[&model, property] { return (model.*property).get(); },
            [&model, property](const T& value) { (model.*property).set(value); }};
}

} // namespace

FormatCard::FormatCard(std::shared_ptr<ArchiveModel> model, QWidget* parent)
    : WorkCard(parent, 22), model_(std::move(model)), binding_(model_),
      format_(new FormatPicker({}, bound(*model_, &ArchiveModel::format), {})), note_(caption({})),
      firstDivider_(new Divider), splitHeadline_(new SymbolHeadline(QStringLiteral("square.split.2x2"))),
      split_(new TextPicker({}, bound(*model_, &ArchiveModel::split), {})), customRow_(new QWidget),
      customSize_(new RoundedTextField),
      unit_(new TextPicker({}, bound(*model_, &ArchiveModel::unit), {}, false, 62)),
      splitCaption_(caption({})), secondDivider_(new Divider),
      compression_(new LevelPicker({}, bound(*model_, &ArchiveModel::compression), {})) {
    auto* stack = column(this, 16, QMargins(16, 16, 16, 16));
    stack->addWidget(format_);
    stack->addWidget(note_);
    stack->addWidget(firstDivider_);
    stack->addWidget(splitHeadline_);
    stack->addWidget(split_);
    auto* custom = row(customRow_, 8);
    custom->addWidget(customSize_, 1);
    unit_->setFixedWidth(90);
    custom->addWidget(unit_);
    stack->addWidget(customRow_);
    stack->addWidget(splitCaption_);
    stack->addWidget(secondDivider_);
    stack->addWidget(compression_);

    // `textEdited` fires only on user input, not when `refresh` sets the text, so the field
    // doesn't write back what it just read.
    connect(customSize_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->customSize.set(text.toStdString()); });
    // `busy` is listed for `setEnabled`, `language` for the texts; the rest change options or
    // visibility.
    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.any({&model_->format, &model_->split, &model_->customSize, &model_->unit,
                         &model_->compression, &model_->busy, &model_->language})) {
            refresh();
        }
    });
    refresh();
}

void FormatCard::refresh() {
    ArchiveModel& model = *model_;
    const auto text = [&model](std::string_view german) { return UiText::tr(model, german); };
    const ArchiveFormat format = model.format.get();

    std::vector<FormatPicker::Option> formats;
    for (const ArchiveFormat each : allArchiveFormats) {
        // Format labels are their raw names, left untranslated.
        formats.push_back({each, qs(rawValue(each))});
    }
    format_->setInputs(text("Archivformat"), bound(model, &ArchiveModel::format), std::move(formats));
    note_->setText(text(loomia::note(format)));

    const bool splits = canSplit(format);
    splitHeadline_->setText(text("Archiv aufteilen"));
    std::vector<TextPicker::Option> presets;
    for (const std::string_view preset : ArchiveModel::splits) {
        // The option's value stays the German key, and only its label is translated. That keeps
        // the comparisons with `noSplitPreset` and `customSizePreset` language-independent.
        presets.push_back({std::string(preset), text(preset)});
    }
    split_->setInputs(text("Teilgröße"), bound(model, &ArchiveModel::split), std::move(presets));
    const std::string& split = model.split.get();
    customSize_->setTitle(text("Größe"));
    customSize_->setPlaceholderText(text("Größe"));
    customSize_->showText(qs(model.customSize.get()));
    unit_->setInputs(text("Einheit"), bound(model, &ArchiveModel::unit),
                     {{"MB", QStringLiteral("MB")}, {"GB", QStringLiteral("GB")}});
    splitCaption_->setText(split == noSplitPreset
                               ? text("Alles in einer Archivdatei speichern.")
                               : text("Erstellt mehrere Teile. Zum Entpacken alle Teile im "
                                      "selben Ordner ablegen und den ersten auswählen."));
    // Hidden for formats that can't be split. The dividers stay visible regardless.
    for (QWidget* splitView : std::initializer_list<QWidget*>{splitHeadline_, split_, splitCaption_}) {
        splitView->setVisible(splits);
    }
    // The size and unit row appears only when splitting is possible and the custom preset is
    // chosen.
    customRow_->setVisible(splits && split == customSizePreset);

    compression_->setInputs(text("Kompression"), bound(model, &ArchiveModel::compression),
                            {{1, text("Schnell")}, {3, text("Ausgewogen")}, {5, text("Maximal")}});
    compression_->setVisible(canTuneCompression(format));

    // Disabling the card disables every child picker and field with it.
    setEnabled(!model.busy.get());
}

} // namespace loomia
