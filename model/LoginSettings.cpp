#include "model/LoginSettings.h"

#include "model/OrbProduct.h"

namespace loomia {

namespace {

AutostartEntry applicationEntry() {
    return AutostartEntry(std::string(OrbProduct::identifier), std::string(OrbProduct::name));
}

// The folder where the desktop starts programs at login, made when missing
// (a user who never had a login item has none), shown in the file manager.
void openAutostartFolder(DesktopServices& desktop) {
    std::filesystem::path folder;
    try {
        folder = applicationEntry().location().parent_path();
    } catch (const std::exception&) {
        return; // no home folder, so no autostart folder either
    }
    std::error_code ignored; // a folder that cannot be made is the file manager's to report
    std::filesystem::create_directories(folder, ignored);
    desktop.openFolder(folder);
}

} // namespace

LoginSettings::LoginSettings(DesktopServices& desktop)
    : LoginSettings([] { return applicationEntry().status(); },
                    [] { applicationEntry().install(AutostartEntry::currentExecutable()); },
                    [] { applicationEntry().remove(); }, [&desktop] { openAutostartFolder(desktop); }) {}

LoginSettings::LoginSettings(StatusFunction status, SwitchFunction registerItem,
                             SwitchFunction unregisterItem, std::function<void()> openLoginItems)
    : status_(std::move(status)), register_(std::move(registerItem)), unregister_(std::move(unregisterItem)),
      openLoginItems_(std::move(openLoginItems)) {
    refresh();
}

void LoginSettings::refresh() {
    const LoginItemStatus status = status_();
    needsApproval_.set(status == LoginItemStatus::requiresApproval);
    enabled_.set(status == LoginItemStatus::enabled || needsApproval_.get());
}

void LoginSettings::setEnabled(bool wanted) {
    try {
        wanted ? register_() : unregister_();
        notice_.set("");
    } catch (...) {
        // The failure itself is not kept: the notice and the state the
        // service reports are what the user sees.
        notice_.set(failureNotice);
    }
    refresh();
}

void LoginSettings::openSystemSettings() {
    if (openLoginItems_) {
        openLoginItems_();
    }
}

} // namespace loomia
