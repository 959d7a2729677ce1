/*
 * Shows a sheet asking for the password of an archive being listed. The field writes each user
 * edit to the model's `extractionPasswordEntry`. Return, OK and Cancel all end the question
 * through `finishPasswordEntry`, with `true` only for Cancel. `refresh` re-reads the entry, the
 * wrong-password flag, the archive name and the language whenever one of them changes, so the
 * sheet always shows the model's state.
 */
#include "ui/main/ListingPasswordSheet.h"

#include "model/ArchiveModel.h"
#include "ui/components/CompatibleGlassButton.h"
#include "ui/components/RoundedTextField.h"
#include "ui/layout/Layouts.h"
#include "ui/style/QtStrings.h"
#include "ui/text/UiText.h"

#include <QLabel>

namespace loomia {

ListingPasswordSheet::ListingPasswordSheet(std::shared_ptr<ArchiveModel> model, QWidget* parent)
    : GlassCard(parent, 28, true), model_(std::move(model)), binding_(model_),
      title_(label({}, LabelStyle{.style = TextStyle::title2})), archive_(label({}, LabelStyle{})),
      wrong_(caption({})), field_(new RoundedTextField), cancel_(new CompatibleGlassButton),
      confirm_(new CompatibleGlassButton({}, true)) {
    setFixedWidth(sheetWidth);
    setObjectName(QStringLiteral("listingPasswordSheet"));
    auto* stack = column(this, 12, QMargins(28, 24, 28, 24));
    stack->addWidget(title_);
    stack->addWidget(archive_);
    stack->addWidget(wrong_);
    // The typed password is masked.
    field_->setEchoMode(QLineEdit::Password);
    // The sheet's focus is the field's: typing starts at once.
    setFocusProxy(field_);
    stack->addWidget(field_);
    auto* buttons = row(stack, 8);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);

    // `textEdited` ignores the text set by `refresh`, so reading the model back doesn't write it
    // again.
    connect(field_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->extractionPasswordEntry.set(text.toStdString()); });
    // Return answers as the button does; an empty field keeps the question open.
    connect(field_, &QLineEdit::returnPressed, this, [this] { model_->finishPasswordEntry(false); });
    connect(confirm_, &QAbstractButton::clicked, this, [this] { model_->finishPasswordEntry(false); });
    // `true` declines the question.
    connect(cancel_, &QAbstractButton::clicked, this, [this] { model_->finishPasswordEntry(true); });
    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        // The entry is listed so `confirm_`'s enabled state follows each keystroke.
        if (changed.any({&model_->extractionPasswordEntry, &model_->passwordWasWrong, &model_->currentArchive,
                         &model_->language})) {
            refresh();
        }
    });
    refresh();
}

QSize ListingPasswordSheet::sizeHint() const {
    // Only the wrong-password note wraps; without it the layout's own height holds.
    const int height = heightForWidth(sheetWidth);
    return {sheetWidth, height >= 0 ? height : GlassCard::sizeHint().height()};
}

void ListingPasswordSheet::refresh() {
    const ArchiveModel& model = *model_;
    const bool wrong = model.passwordWasWrong.get();
    // After a rejected password the title changes, and the `wrong_` note appears below.
    title_->setText(UiText::tr(model, wrong ? "Passwort prüfen" : "Passwort erforderlich"));
    archive_->setText(shownName(model.currentArchive.get()));
    wrong_->setText(UiText::tr(model, "Das Passwort konnte nicht bestätigt werden."));
    wrong_->setVisible(wrong);
    const QString placeholder = UiText::tr(model, "Passwort");
    field_->setTitle(placeholder);
    field_->setPlaceholderText(placeholder);
    field_->showText(qs(model.extractionPasswordEntry.get()));
    cancel_->setText(UiText::tr(model, "Abbrechen"));
    confirm_->setText(UiText::tr(model, "OK"));
    // OK stays disabled while the entry is empty.
    confirm_->setEnabled(!model.extractionPasswordEntry.get().empty());
    // Showing or hiding `wrong_` changes the sheet's height.
    updateGeometry();
}

} // namespace loomia
