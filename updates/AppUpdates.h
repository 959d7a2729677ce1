#pragma once

#include "model/Observable.h"
#include "updates/framework/Updater.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace loomia {

class SettingsStore;

// Thrown by AppUpdates::requireIdle() while an archive job runs.
class UpdateRefusal : public std::runtime_error {
public:
    explicit UpdateRefusal(updates::UpdateError error)
        : std::runtime_error(error.description().toStdString()), error_(std::move(error)) {}
    const updates::UpdateError& error() const { return error_; }

private:
    updates::UpdateError error_;
};

// Loomia's link to the updater: it owns the updater and its driver (the
// update windows), answers the updater's two delegate questions, and keeps
// checks and installs away while an archive job runs (AppActivity).
// Main thread only.
class AppUpdates final : public updates::UpdaterDelegate {
public:
    // The domain and code of the refusal while a job runs.
    static constexpr const char* busyDomain = "Vantly.Update";
    static constexpr int busyCode = 1;

    using DriverFactory = std::function<std::unique_ptr<updates::UpdateDriver>(SettingsStore&)>;

    // What the controller is built from.
    struct Environment {
        // Interface language and the updater's own settings.
        SettingsStore* settings = nullptr;
        DriverFactory makeDriver;
        // Present only when Loomia runs from a self-contained install folder
        // with a feed configured; otherwise the updater is created and never
        // started, without an error.
        std::optional<updates::UpdaterSetup> setup;
    };

    // The running program's environment: the self-contained install
    // folder (if any) and its updates.json, the helper beside the program,
    // this process, and `quit`, the program's own way to end (which must not
    // depend on windows agreeing to close).  `makeDriver` defaults to the
    // headless driver until the update windows exist.
    static Environment standardEnvironment(SettingsStore& settings, DriverFactory makeDriver = {},
                                           std::function<void()> quit = {});

    // Installs the environment `shared` is built from.  The application
    // calls it once at launch, before anything touches `shared`; without it
    // `shared` gets an updater that never starts.
    static void setSharedEnvironment(Environment environment);
    // The one instance, made on first use (the update card).
    static AppUpdates& shared();

    // Called by the application at every launch once it is up
    // (LaunchAcknowledgement): when this launch was started by the update
    // helper (or the helper was ended while it waited), acknowledges the
    // new release (removing the old one), so the helper does not roll back;
    // and removes what updates of this install folder left when their
    // Loomia or helper was ended.
    static bool acknowledgeInstalledUpdate();

    // Builds the driver and the updater and starts the updater when the
    // environment allows.  Only `shared` and tests construct it.
    explicit AppUpdates(Environment environment);
    ~AppUpdates() override;
    AppUpdates(const AppUpdates&) = delete;
    AppUpdates& operator=(const AppUpdates&) = delete;

    ObserverList observers;
    // Mirrors the updater's can-check property, delivered on the main
    // thread's event loop (false until the first delivery).
    Published<bool> canCheck{observers, "canCheck", false};

    // The updater's automatic-checks setting.  Setting it announces
    // `automaticChecksProperty` to the observers first, then changes it.
    AnnouncedProperty automaticChecksProperty{observers, "automaticChecks"};
    bool automaticChecks() const;
    void setAutomaticChecks(bool on);

    // The user-started check; does nothing at all while a job runs.
    void check();
    // Throws UpdateRefusal (domain "Vantly.Update", code 1, description in
    // the interface language of this moment) while a job runs.
    void requireIdle() const;

    // The picker of the update windows' texts.
    QString text(std::string_view german) const;

    bool updaterStarted() const;
    updates::Updater& updater() { return *updater_; }
    updates::UpdateDriver& driver() { return *driver_; }

    bool mayPerformUpdateCheck(updates::UpdateError* error) override;
    bool mayProceedWithUpdate(const updates::UpdateItem& item, updates::UpdateError* error) override;

private:
    bool answer(updates::UpdateError* error) const;

    SettingsStore& settings_;
    std::unique_ptr<updates::UpdateDriver> driver_;
    std::unique_ptr<updates::Updater> updater_;
    QObject context_;
};

} // namespace loomia
