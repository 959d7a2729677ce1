/*
 * Shows the model's error as a single window-modal message box, created on demand and updated in
 * place. update closes the box when there is no error or compact mode is on, rewrites its text if
 * the box already exists, and otherwise builds and opens a new box whose finishing clears the
 * model's error.
 */
#include "ui/main/ErrorAlert.h"

#include "model/ArchiveModel.h"
#include "ui/components/AlertLook.h"
#include "ui/style/QtStrings.h"
#include "ui/text/UiText.h"

#include <QMessageBox>
#include <QPushButton>

namespace loomia {

ErrorAlert::ErrorAlert(std::shared_ptr<ArchiveModel> model, QWidget* window)
    : QObject(window), model_(std::move(model)), window_(window) {}

QString ErrorAlert::message(const ArchiveModel& model) {
    QString text = UiText::tr(model, model.error.get().value_or(""));
    // The names are replaced after translation, so they are caught in the translated text too.
    text.replace(QStringLiteral("unrar"), UiText::tr(model, "Archivwerkzeug"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("rarlab"), UiText::tr(model, "Werkzeuganbieter"), Qt::CaseInsensitive);
    return text;
}

void ErrorAlert::update() {
    const ArchiveModel& model = *model_;
    const bool shown = model.error.get().has_value() && !model.compactMode.get();
    if (!shown) {
        if (box_) {
            // Closed by the model, not by the user: nothing to clear.
            box_->disconnect(this);
            box_->close();
            // box_ is a QPointer, so it reads null once the box is gone and the next error builds
            // a fresh one.
            box_->deleteLater();
        }
        return;
    }
    if (box_) {
        box_->setInformativeText(message(model));
        return;
    }
    box_ = new QMessageBox(window_);
    box_->setAttribute(Qt::WA_DeleteOnClose);
    box_->setIcon(QMessageBox::Warning);
    box_->setWindowTitle(UiText::tr(model, "Hinweis"));
    // The title over the message, as alerts show it.
    box_->setTextFormat(Qt::PlainText);
    box_->setText(UiText::tr(model, "Hinweis"));
    box_->setInformativeText(message(model));
    giveAlertLook(*box_);
    QPushButton* ok = box_->addButton(UiText::tr(model, "OK"), QMessageBox::AcceptRole);
    box_->setDefaultButton(ok);
    box_->setWindowModality(Qt::WindowModal);
    // Any way the user closes the box clears the error; the disconnect above keeps a close ordered
    // by the model from doing the same.
    connect(box_, &QMessageBox::finished, this, [this] { model_->error.set(std::nullopt); });
    box_->open();
}

} // namespace loomia
