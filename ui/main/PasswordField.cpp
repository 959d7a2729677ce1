/*
 * Binds a masked line edit to the model's password both ways: typing writes the password into the
 * model, and a change of password, busy flag or language refreshes title, placeholder, shown text
 * and enabled state from it.
 */
#include "ui/main/PasswordField.h"

#include "model/ArchiveModel.h"
#include "ui/style/QtStrings.h"
#include "ui/text/UiText.h"

namespace loomia {

PasswordField::PasswordField(std::shared_ptr<ArchiveModel> model, QWidget* parent)
    : RoundedTextField(parent), model_(std::move(model)), binding_(model_) {
    setEchoMode(QLineEdit::Password);
    // Qt emits textEdited only for the user's edits, not for text set in code, so refresh does not
    // echo back into the model.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->password.set(text.toStdString()); });
    connect(&binding_, &ModelBinding::changed, this, [this](const ChangedProperties& changed) {
        if (changed.any({&model_->password, &model_->busy, &model_->language})) {
            refresh();
        }
    });
    refresh();
}

void PasswordField::refresh() {
    const ArchiveModel& model = *model_;
    const QString title = UiText::tr(model, "Passwort (optional)");
    setTitle(title);
    setPlaceholderText(title);
    showText(qs(model.password.get()));
    setEnabled(!model.busy.get());
}

} // namespace loomia
