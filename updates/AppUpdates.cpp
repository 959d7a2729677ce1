/*
 * Builds the updater's environment from the install folder and its configuration, and keeps one
 * process-wide controller made from the environment installed at launch. Construction makes the
 * driver (headless when none is made), then the updater. It routes the updater's can-check changes
 * to canCheck through the main event loop and starts the updater only when a setup is present. The
 * delegate questions are answered by turning requireIdle's refusal into an error while an archive
 * job runs.
 */
#include "updates/AppUpdates.h"

#include "updates/HeadlessUpdateDriver.h"
#include "updates/InstalledRelease.h"
#include "updates/UpdateText.h"
#include "updates/framework/InstallSwap.h"

#include "model/AppActivity.h"
#include "platform/MemorySettingsStore.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace loomia {

namespace {

// Read once by shared(); a call to setSharedEnvironment after the instance exists no longer
// changes it.
std::optional<AppUpdates::Environment>& sharedEnvironment() {
    static std::optional<AppUpdates::Environment> environment;
    return environment;
}

// The settings of an instance made before the application installed its
// environment (such an updater never starts).
SettingsStore& fallbackSettings() {
    static MemorySettingsStore settings;
    return settings;
}

} // namespace

AppUpdates::Environment AppUpdates::standardEnvironment(SettingsStore& settings, DriverFactory makeDriver,
                                                        std::function<void()> quit) {
    // Without an install location or a loadable configuration, setup stays empty and the updater
    // is never started.
    Environment environment{&settings, std::move(makeDriver), std::nullopt};
    const QString program = QCoreApplication::applicationFilePath();
    const auto& location = thisInstallLocation();
    if (!location) {
        return environment;
    }
    const auto configuration =
        updates::UpdaterConfiguration::load(updates::UpdaterConfiguration::fileIn(location->root));
    if (!configuration) {
        return environment;
    }
    updates::UpdaterSetup setup;
    setup.configuration = *configuration;
    setup.host = updates::HostVersion::thisMachine(installedVersion(), installedBuild());
    setup.location = *location;
    setup.helperProgram = QFileInfo(program).absolutePath() + QStringLiteral("/loomia-update-helper");
    setup.processId = QCoreApplication::applicationPid();
    // Without a given `quit`, the event loop is ended with exit code 0.
    setup.quitApplication = quit ? std::move(quit) : [] { QCoreApplication::exit(0); };
    environment.setup = std::move(setup);
    return environment;
}

void AppUpdates::setSharedEnvironment(Environment environment) {
    sharedEnvironment() = std::move(environment);
}

AppUpdates& AppUpdates::shared() {
    // The lambda runs once, on the first call; the instance is never deleted.
    static AppUpdates* instance = [] {
        Environment environment =
            sharedEnvironment().value_or(Environment{&fallbackSettings(), {}, std::nullopt});
        // Lives until the process ends, like the application it serves.
        return new AppUpdates(std::move(environment));
    }();
    return *instance;
}

bool AppUpdates::acknowledgeInstalledUpdate() {
    const auto& location = thisInstallLocation();
    return location && updates::acknowledgeInstalledUpdate(location->root.toStdString());
}

AppUpdates::AppUpdates(Environment environment)
    : settings_(environment.settings != nullptr ? *environment.settings : fallbackSettings()) {
    // A factory that returns null ends in the headless driver as well.
    driver_ = environment.makeDriver ? environment.makeDriver(settings_) : nullptr;
    if (!driver_) {
        driver_ = std::make_unique<HeadlessUpdateDriver>();
    }
    // Read before the setup is moved out; the updater always gets a setup, a default one when none
    // is present.
    const bool startable = environment.setup.has_value();
    updater_ = std::make_unique<updates::Updater>(
        std::move(environment.setup).value_or(updates::UpdaterSetup{}), settings_, *driver_, *this);
    // Every value, the current one first, reaches canCheck through the event
    // loop of the main thread, whichever thread the updater reported on.
    const auto deliver = [this](bool value) {
        QMetaObject::invokeMethod(
            &context_, [this, value] { canCheck.set(value); }, Qt::QueuedConnection);
    };
    // The direct call runs on whichever thread emits and only queues; the queued call runs on
    // context_'s thread and is dropped once context_ is destroyed with this object.
    QObject::connect(updater_.get(), &updates::Updater::canCheckForUpdatesChanged, &context_, deliver,
                     Qt::DirectConnection);
    if (startable) {
        updates::UpdateError error;
        if (!updater_->start(&error)) {
            // A failed start is shown through the driver with an acknowledge that does nothing.
            driver_->showUpdaterError(error, [] {});
        }
    }
    // Read after start, so the first delivered value already reflects whatever start changed.
    deliver(updater_->canCheckForUpdates());
}

AppUpdates::~AppUpdates() = default;

bool AppUpdates::automaticChecks() const {
    return updater_->automaticallyChecksForUpdates();
}

void AppUpdates::setAutomaticChecks(bool on) {
    // Observers hear the announcement while the old value still holds.
    automaticChecksProperty.announce();
    updater_->setAutomaticallyChecksForUpdates(on);
}

void AppUpdates::check() {
    // Returns silently; unlike requireIdle, nothing is shown or reported.
    if (AppActivity::busy()) {
        return;
    }
    updater_->checkForUpdates();
}

void AppUpdates::requireIdle() const {
    if (!AppActivity::busy()) {
        return;
    }
    throw UpdateRefusal({QString::fromLatin1(busyDomain),
                         busyCode,
                         {{QString::fromLatin1(updates::UpdateError::descriptionKey),
                           text("Bitte den laufenden Vorgang abschließen.")}}});
}

QString AppUpdates::text(std::string_view german) const {
    return updateText(settings_, german);
}

bool AppUpdates::updaterStarted() const {
    return updater_->started();
}

// Turns the refusal into false plus the error; a null `error` just gets false.
bool AppUpdates::answer(updates::UpdateError* error) const {
    try {
        requireIdle();
        return true;
    } catch (const UpdateRefusal& refusal) {
        if (error != nullptr) {
            *error = refusal.error();
        }
        return false;
    }
}

bool AppUpdates::mayPerformUpdateCheck(updates::UpdateError* error) {
    return answer(error);
}

// The item plays no part: only the running activity decides.
bool AppUpdates::mayProceedWithUpdate(const updates::UpdateItem&, updates::UpdateError* error) {
    return answer(error);
}

} // namespace loomia
