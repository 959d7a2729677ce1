/*
 * Shows at most one file-permission alert at a time and recognises permission failures among
 * errors. present stores the alert content in a shared optional before handing it to the
 * presenter. The alert's completion clears that optional through a weak pointer and posts
 * onConfirm only when the user confirms. The isPermissionError overloads chain together: an
 * exception_ptr is rethrown into the exception overload, which tests a system_error's code and
 * otherwise descends into a nested exception.
 */
#include "model/FileAccessPermissionPrompt.h"

namespace loomia {

FileAccessPermissionPrompt::FileAccessPermissionPrompt()
    : current_(std::make_shared<std::optional<AlertContent>>()) {}

void FileAccessPermissionPrompt::present(AlertPresenter& presenter, MainQueue& mainQueue,
                                         const std::filesystem::path& path, const Translate& translate,
                                         std::function<void()> onConfirm) {
    // A request made while an alert is pending, or while another sheet is attached, is dropped,
    // and its onConfirm never runs.
    if (current_->has_value() || presenter.windowShowsSheet()) {
        return;
    }
    AlertContent content{
        .message = translate("Zugriff auf Dateien und Ordner erlauben"),
        .informative = translate("Loomia kann auf diesen Speicherort nicht zugreifen:") + "\n\n" +
                       path.string() + "\n\n" +
                       translate("Prüfe die Freigabe für Loomia unter Dateien und Ordner. Starte den Vorgang "
                                 "danach erneut."),
        .confirmButton = translate("Ordner öffnen"),
        .cancelButton = translate("Abbrechen"),
    };
    *current_ = content;
    // mainQueue is captured by reference, so it must still exist when the alert completes. The
    // weak pointer lets a late completion skip the reset once the prompt is gone.
    presenter.present(content, [current = std::weak_ptr(current_), &mainQueue,
                                onConfirm = std::move(onConfirm)](bool confirmed) {
        if (auto shown = current.lock()) {
            shown->reset();
        }
        if (confirmed && onConfirm) {
            mainQueue.post(onConfirm);
        }
    });
}

bool FileAccessPermissionPrompt::isPermissionError(const std::error_code& error) {
    // Compared through the portable conditions, so the system and the
    // generic category both count.
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

bool FileAccessPermissionPrompt::isPermissionError(const std::exception& error) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&error);
        system && isPermissionError(system->code())) {
        return true;
    }
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&error);
        nested && nested->nested_ptr()) {
        return isPermissionError(nested->nested_ptr());
    }
    return false;
}

bool FileAccessPermissionPrompt::isPermissionError(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return isPermissionError(thrown);
    } catch (...) {
        return false;
    }
}

} // namespace loomia
