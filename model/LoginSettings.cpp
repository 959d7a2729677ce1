#include "model/LoginSettings.h"

#include "model/OrbProduct.h"

namespace loomia {

namespace {

AutostartEntry applicationEntry() {
    return AutostartEntry(std::string(OrbProduct::identifier), std::string(OrbProduct::name));
}

} // namespace

LoginSettings::LoginSettings()
    : LoginSettings([] { return applicationEntry().status(); },
                    [] { applicationEntry().install(AutostartEntry::currentExecutable()); },
                    [] { applicationEntry().remove(); }) {}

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
