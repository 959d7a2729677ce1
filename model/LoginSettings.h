#pragma once

#include "model/Observable.h"
#include "platform/AutostartEntry.h"
#include "platform/DesktopServices.h"

#include <functional>
#include <string>

namespace loomia {

// Whether the application starts at login, switched through the login-item
// service it is given, with a notice when a switch fails.  Main thread only.
class LoginSettings {
public:
    using StatusFunction = std::function<LoginItemStatus()>;
    // Throws when the switch fails.
    using SwitchFunction = std::function<void()>;

    // The autostart entry of this application; login items are shown as its
    // folder, opened through `desktop` (and made when it is missing).
    explicit LoginSettings(DesktopServices& desktop);
    LoginSettings(StatusFunction status, SwitchFunction registerItem, SwitchFunction unregisterItem,
                  std::function<void()> openLoginItems = {});
    LoginSettings(const LoginSettings&) = delete;
    LoginSettings& operator=(const LoginSettings&) = delete;

    ObserverList& observers() { return observers_; }
    // On, or waiting for the user's approval.
    bool enabled() const { return enabled_; }
    bool needsApproval() const { return needsApproval_; }
    // The German message after a failed switch; empty otherwise.
    const std::string& notice() const { return notice_; }

    void refresh();
    // Switches the registration, then shows what the service reports rather
    // than what was asked for.
    void setEnabled(bool wanted);
    // Shows where login items are managed (the autostart folder).
    void openSystemSettings();

    static constexpr const char* failureNotice =
        "Der Anmeldestart konnte nicht geändert werden. Bitte unter Anmeldeobjekte prüfen.";

private:
    ObserverList observers_;
    Published<bool> enabled_{observers_, "enabled", false};
    Published<bool> needsApproval_{observers_, "needsApproval", false};
    Published<std::string> notice_{observers_, "notice", ""};
    StatusFunction status_;
    SwitchFunction register_;
    SwitchFunction unregister_;
    std::function<void()> openLoginItems_;
};

} // namespace loomia
