#pragma once

#include "platform/AlertPresenter.h"
#include "platform/MainQueue.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace loomia {

// The alert shown when a job's input or destination cannot be read or
// written for lack of permission.  Linux has no central privacy settings to
// send the user to, so the alert names the location and its confirm button
// opens the folder that holds it, where the user can change the permissions.
// At most one is shown at a time.
class FileAccessPermissionPrompt {
public:
    using Translate = std::function<std::string(std::string_view)>;

    FileAccessPermissionPrompt();

    // The alert being shown, none otherwise.
    const std::optional<AlertContent>& currentAlert() const { return *current_; }

    // Shows the alert for `path` unless one is showing already or the window
    // has another dialog attached.  `onConfirm` is posted to the main queue
    // so it runs after the alert has closed.
    void present(AlertPresenter& presenter, MainQueue& mainQueue, const std::filesystem::path& path,
                 const Translate& translate, std::function<void()> onConfirm);

    // Permission denied or operation not permitted (EACCES, EPERM), also as
    // the underlying error: a std::system_error (std::filesystem::
    // filesystem_error included) counts when its code does, and any
    // exception when the exception nested in it (std::nested_exception)
    // counts.
    static bool isPermissionError(const std::error_code& error);
    static bool isPermissionError(const std::exception& error);
    static bool isPermissionError(const std::exception_ptr& error);

private:
    // Shared with the alert's completion, which may outlive the prompt.
    std::shared_ptr<std::optional<AlertContent>> current_;
};

} // namespace loomia
