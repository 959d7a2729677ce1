/*
 * Finds the window an alert belongs to and shows a window-modal warning box on it. window()
 * prefers the application's active window, steps from an attached dialog to its parent's window,
 * and falls back to the main window only while that is visible. hasWindow and windowShowsSheet
 * both rest on window(). present opens the box without blocking and reports the choice through the
 * callback once the box finishes.
 */
#include "platform/qt/QtAlertPresenter.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace loomia {

QWidget* QtAlertPresenter::window() const {
    if (QWidget* active = QApplication::activeWindow()) {
        // An attached dialog is itself active: its parent is the window.
        if (auto* dialog = qobject_cast<QDialog*>(active); dialog && dialog->parentWidget()) {
            return dialog->parentWidget()->window();
        }
        return active;
    }
    // QPointer becomes null once the main window is destroyed, so a deleted window is never
    // returned; a hidden one also gives null.
    return mainWindow_ && mainWindow_->isVisible() ? mainWindow_.data() : nullptr;
}

bool QtAlertPresenter::hasWindow() const {
    return window() != nullptr;
}

bool QtAlertPresenter::windowShowsSheet() const {
    QWidget* owner = window();
    if (!owner) {
        return false;
    }
    for (auto* dialog : owner->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        // Only a visible modal child counts as a sheet already showing; modeless dialogs are
        // ignored.
        if (dialog->isVisible() && dialog->windowModality() != Qt::NonModal) {
            return true;
        }
    }
    return false;
}

void QtAlertPresenter::present(const AlertContent& content, std::function<void(bool confirmed)> finished) {
    QWidget* owner = window();
    auto* box = new QMessageBox(owner); // deletes itself when closed
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setText(QString::fromStdString(content.message));
    box->setInformativeText(QString::fromStdString(content.informative));
    QPushButton* confirm =
        box->addButton(QString::fromStdString(content.confirmButton), QMessageBox::AcceptRole);
    box->addButton(QString::fromStdString(content.cancelButton), QMessageBox::RejectRole);
    box->setDefaultButton(confirm);
    QObject::connect(box, &QMessageBox::finished, box, [box, confirm, finished = std::move(finished)](int) {
        if (finished) {
            // Only a click on the confirm button reports true; finishing the box any other way
            // reports false.
            finished(box->clickedButton() == confirm);
        }
    });
    box->open();
}

} // namespace loomia
