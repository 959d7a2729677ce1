/*
 * Shows and edits where the next job writes its output. The headline, the choose button, the hint
 * and the saved path follow the current purpose's destination folder; in pack mode the name field
 * and the extension line are shown as well. The constructor lays out the card, sends the button to
 * the model's folder chooser and typed names into archiveName, and calls refresh when one of the
 * listed properties changes. refresh rebuilds every text and visibility from the model each time,
 * so calling it more often than needed is harmless.
 */
#include "ui/main/DestinationCard.h"

#include "model/ArchiveModel.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/Divider.h"
#include "ui/components/MiddleElidedLabel.h"
#include "ui/components/RoundedTextField.h"
#include "ui/components/SymbolHeadline.h"
#include "ui/layout/Layouts.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/QtStrings.h"
#include "ui/text/UiText.h"

namespace loomia {

DestinationCard::DestinationCard(std::shared_ptr<ArchiveModel> model, QWidget* parent)
    : WorkCard(parent, 22), model_(std::move(model)), binding_(model_),
      headline_(new SymbolHeadline(QStringLiteral("folder"))), choose_(new CompatibleGlassButton),
      chooseOnce_(caption({})), path_(new MiddleElidedLabel), saved_(caption({})), divider_(new Divider),
      name_(new RoundedTextField), extension_(caption({})) {
    auto* stack = column(this, 12, QMargins(16, 16, 16, 16));
    auto* top = row(stack, 8);
    top->addWidget(headline_);
    top->addStretch();
    top->addWidget(choose_);
    stack->addWidget(chooseOnce_);
    path_->setFont(textFont(TextStyle::callout));
    // The path wraps to at most two lines and can be selected with the mouse for copying.
    path_->setMaximumLines(2);
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Text, not a control: it keeps its colour while the card is inactive.
    QPalette pathPalette = path_->palette();
    pathPalette.setColor(QPalette::WindowText, GlassPalette::primaryText());
    path_->setPalette(pathPalette);
    stack->addWidget(path_);
    stack->addWidget(saved_);
    stack->addWidget(divider_);
    stack->addWidget(name_);
    stack->addWidget(extension_);

    connect(choose_, &QAbstractButton::clicked, this, [this] { model_->chooseDestination(); });
    // textEdited fires only for the user's typing, not for text set by code.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->archiveName.set(text.toStdString()); });
    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        // Changes of other properties are ignored; format is in the list because the extension
        // line is built from it.
        if (changed.any({&model_->mode, &model_->packDestination, &model_->unpackDestination,
                         &model_->archiveName, &model_->files, &model_->format, &model_->busy,
                         &model_->language})) {
            refresh();
        }
    });
    refresh();
}

void DestinationCard::refresh() {
    const ArchiveModel& model = *model_;
    const bool packing = model.mode.get() == Mode::pack;
    headline_->setText(UiText::tr(model, packing ? "Zielordner zum Packen" : "Zielordner zum Entpacken"));

    // With no folder chosen, the hint shows and the path and saved line hide; once one is chosen
    // it is the other way round.
    const std::optional<std::filesystem::path>& folder = model.destinationFolder();
    choose_->setText(UiText::tr(model, folder ? "Ändern …" : "Ordner wählen …"));
    // The button text switches between two labels of different widths, so the layout is asked to
    // measure it again.
    choose_->updateGeometry();
    chooseOnce_->setText(UiText::tr(model, "Einmal auswählen. Danach direkt hier speichern."));
    chooseOnce_->setVisible(!folder);
    path_->setFullText(folder ? qpath(*folder) : QString());
    path_->setVisible(folder.has_value());
    saved_->setText(UiText::tr(model, "Gespeichert · Wird beim nächsten Start wieder verwendet."));
    saved_->setVisible(folder.has_value());

    // The divider, name field and extension line only matter when packing.
    for (QWidget* packOnly : std::initializer_list<QWidget*>{divider_, name_, extension_}) {
        packOnly->setVisible(packing);
    }
    name_->setTitle(UiText::tr(model, "Archivname"));
    name_->setPlaceholderText(qs(model.suggestedName()));
    // The suggested name stands as placeholder and is seen only while the field is empty.
    name_->showText(qs(model.archiveName.get()));
    // The whole sentence, the extension included, is handed to the translation as one text.
    const std::string extension = "Dateiendung: ." + std::string(fileExtension(model.format.get())) +
                                  " · Vorhandene Namen erhalten eine fortlaufende Nummer.";
    extension_->setText(UiText::tr(model, extension));

    // The whole card is disabled while busy; the path label keeps its colour through the palette
    // set in the constructor.
    setEnabled(!model.busy.get());
}

} // namespace loomia
