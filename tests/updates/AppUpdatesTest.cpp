// The update controller: when the updater starts, when a launch
// acknowledges its update, the mirrored canCheck,
// automaticChecks announcing first, the user's check and the two delegate
// answers while an archive job runs, and the busy error's language.

#include "UpdaterHarness.h"

#include "model/AppActivity.h"
#include "model/OrbProduct.h"
#include "updates/AppUpdates.h"
#include "updates/LaunchAcknowledgement.h"

#include <QTest>
#include <QWindow>

using namespace loomia;
using namespace loomia::updates;
using loomia::test::FakeUpdateDriver;
using loomia::test::UpdaterHarness;

namespace {

// Generous: a busy machine may be slow to serve the local feed.
constexpr int processWait = 30000;

// The controller over the harness' install folder and server, with the
// harness' fake driver (borrowed: the controller owns a forwarding copy).
class ForwardingDriver : public UpdateDriver {
public:
    // Holds only a reference to the harness' fake driver and passes every call straight on, moving
    // each callback, so the fake records the call and its replies reach the controller; the fake
    // must outlive this copy.
    explicit ForwardingDriver(UpdateDriver& target) : target_(target) {}
    void showPermissionRequest(std::function<void(PermissionResponse)> reply) override {
        target_.showPermissionRequest(std::move(reply));
    }
    void showUserInitiatedCheck(Callback cancel) override {
        target_.showUserInitiatedCheck(std::move(cancel));
    }
    void showUpdateFound(const UpdateItem& item, UpdateFoundState state,
                         std::function<void(UpdateChoice)> reply) override {
        target_.showUpdateFound(item, state, std::move(reply));
    }
    void showReleaseNotes(const ReleaseNotes& notes) override { target_.showReleaseNotes(notes); }
    void showReleaseNotesFailed(const UpdateError& error) override { target_.showReleaseNotesFailed(error); }
    void showUpdateNotFound(const UpdateError& error, Callback acknowledge) override {
        target_.showUpdateNotFound(error, std::move(acknowledge));
    }
    void showUpdaterError(const UpdateError& error, Callback acknowledge) override {
        target_.showUpdaterError(error, std::move(acknowledge));
    }
    void showDownloadStarted(Callback cancel) override { target_.showDownloadStarted(std::move(cancel)); }
    void showDownloadExpectedLength(std::uint64_t bytes) override {
        target_.showDownloadExpectedLength(bytes);
    }
    void showDownloadReceivedData(std::uint64_t bytes) override { target_.showDownloadReceivedData(bytes); }
    void showExtractionStarted() override { target_.showExtractionStarted(); }
    void showExtractionProgress(double fraction) override { target_.showExtractionProgress(fraction); }
    void showReadyToInstall(std::function<void(UpdateChoice)> reply) override {
        target_.showReadyToInstall(std::move(reply));
    }
    void showInstalling(bool terminated, Callback retry) override {
        target_.showInstalling(terminated, std::move(retry));
    }
    void showUpdateInstalledAndRelaunched(bool relaunched, Callback acknowledge) override {
        target_.showUpdateInstalledAndRelaunched(relaunched, std::move(acknowledge));
    }
    void dismissUpdateInstallation() override { target_.dismissUpdateInstallation(); }
    void showUpdateInFocus() override { target_.showUpdateInFocus(); }

private:
    UpdateDriver& target_;
};

// The factory ignores the settings store and makes a new forwarder each time it is called; the
// lambda captures `driver` by reference, so the driver must outlive every controller built from
// it.
AppUpdates::DriverFactory forwardTo(FakeUpdateDriver& driver) {
    return [&driver](SettingsStore&) { return std::make_unique<ForwardingDriver>(driver); };
}

// With `installed` false, `environment.setup` stays `std::nullopt`, and the test at the unmarked
// case shows the updater then never starts.
std::unique_ptr<AppUpdates> controller(UpdaterHarness& harness, bool installed = true) {
    AppUpdates::Environment environment{&harness.settings, forwardTo(harness.driver), std::nullopt};
    if (installed) {
        environment.setup = harness.setup();
    }
    return std::make_unique<AppUpdates>(std::move(environment));
}

// A job runs while this lives.
struct JobRunning {
    // The probe answers true to every query, so the controller sees a running job until the
    // destructor puts back an empty probe.
    JobRunning() {
        AppActivity::setBusy([] { return true; });
    }
    ~JobRunning() { AppActivity::setBusy({}); }
};

} // namespace

class AppUpdatesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test, so a probe left behind also goes:
    // `foundUpdateIsRefusedWhenAJobStartedMeanwhile` installs one through `onRequest` with no
    // `JobRunning` to remove it.
    void cleanup() { AppActivity::setBusy({}); }

    void startsFromAMarkedInstallFolder() {
        UpdaterHarness harness;
        const auto updates = controller(harness);
        QVERIFY(updates->updaterStarted());
        // The value arrives through the event loop, not during construction.
        QVERIFY(!updates->canCheck.get());
        QTRY_VERIFY_WITH_TIMEOUT(updates->canCheck.get(), processWait);
        // Starting the updater shows nothing through the driver.
        QVERIFY(harness.driver.events.isEmpty());
    }

    void neverStartsOutsideAMarkedInstallFolder() {
        UpdaterHarness harness;
        // This test program runs from the build tree.
        const auto updates = std::make_unique<AppUpdates>(
            AppUpdates::standardEnvironment(harness.settings, forwardTo(harness.driver)));
        QVERIFY(!updates->updaterStarted());
        updates->check();
        // Waiting zero milliseconds still runs queued events, so a reaction that `check()`
        // deferred to the event loop would show up in the three checks that follow.
        QTest::qWait(0);
        QVERIFY(!updates->canCheck.get());
        QVERIFY(harness.driver.events.isEmpty());
        QVERIFY(harness.server.requests().isEmpty());

        const auto unmarked = controller(harness, false);
        QVERIFY(!unmarked->updaterStarted());
        QVERIFY(harness.driver.events.isEmpty());
    }

    // A launch acknowledges once it is up: after its first window has been
    // shown, not when its window is only being made; a launch in the
    // background once its event loop runs.
    void launchAcknowledgesOnceItIsUp() {
        // The 50 ms wait spins the event loop while the window is only sized and not shown, so an
        // acknowledgement tied to window creation would already be done here.
        LaunchAcknowledgement windowed(false);
        QWindow window;
        window.resize(200, 100);
        QTest::qWait(50);
        QVERIFY(!windowed.done());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(windowed.done());

        // Not done at construction, only once `QTRY_VERIFY` lets the event loop run.
        LaunchAcknowledgement background(true);
        QVERIFY(!background.done());
        QTRY_VERIFY(background.done());
    }

    void sharedIsOneInstanceThatStaysIdleHere() {
        // Static because `shared()` hands out one instance for the whole process, and its
        // environment and driver must live as long as it does.
        static MemorySettingsStore settings;
        static FakeUpdateDriver driver;
        AppUpdates::setSharedEnvironment(AppUpdates::standardEnvironment(settings, forwardTo(driver)));
        AppUpdates& shared = AppUpdates::shared();
        QCOMPARE(&AppUpdates::shared(), &shared);
        QVERIFY(!shared.updaterStarted());
        QVERIFY(driver.events.isEmpty());
        QVERIFY(!AppUpdates::acknowledgeInstalledUpdate());
    }

    void aFailedStartShowsTheErrorOnce() {
        UpdaterHarness harness;
        AppUpdates::Environment environment{&harness.settings, forwardTo(harness.driver), harness.setup()};
        // A public key this short makes the start fail; the constructor reports it as exactly one
        // "error" event with code `notConfigured`.
        environment.setup->configuration.publicKey = "short";
        const AppUpdates updates(std::move(environment));
        QVERIFY(!updates.updaterStarted());
        QCOMPARE(harness.driver.events, QStringList{"error"});
        QCOMPARE(harness.driver.error->code, UpdateErrorCode::notConfigured);
    }

    void canCheckFollowsTheUpdater() {
        UpdaterHarness harness;
        // An empty feed, so the check ends in "notFound"; `canCheck` stays false while that answer
        // is shown and comes back only after the driver acknowledges it.
        harness.serveFeed({});
        const auto updates = controller(harness);
        QTRY_VERIFY_WITH_TIMEOUT(updates->canCheck.get(), processWait);
        QStringList announced;
        updates->observers.observe([&announced](std::string_view property) {
            // A `std::string_view` need not end in a null byte, so the conversion takes its data
            // and size together.
            announced << QString::fromUtf8(property.data(), static_cast<qsizetype>(property.size()));
        });
        updates->check();
        QTRY_VERIFY_WITH_TIMEOUT(!updates->canCheck.get(), processWait);
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events, (QStringList{"checking", "notFound"}), processWait);
        harness.driver.acknowledge();
        QTRY_VERIFY_WITH_TIMEOUT(updates->canCheck.get(), processWait);
        QVERIFY(announced.contains("canCheck"));
    }

    void automaticChecksAnnouncesBeforeItChanges() {
        UpdaterHarness harness;
        const auto updates = controller(harness);
        QVERIFY(!updates->automaticChecks());
        QList<bool> seen;
        updates->observers.observe([&](std::string_view property) {
            if (property == "automaticChecks") {
                // The value read while the announcement runs: seeing false proves the observers
                // hear of the change before the value itself changes.
                seen << updates->automaticChecks();
            }
        });
        updates->setAutomaticChecks(true);
        QCOMPARE(seen, QList<bool>{false});
        QVERIFY(updates->automaticChecks());
        // The new value is also written to the settings store under the updater's key.
        QCOMPARE(harness.settings.boolean(Updater::automaticChecksKey), std::optional(true));
    }

    void checkWhileAJobRunsOpensNothing() {
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20")});
        const auto updates = controller(harness);
        QTRY_VERIFY_WITH_TIMEOUT(updates->canCheck.get(), processWait);
        {
            JobRunning job;
            // Refused by the controller rather than the updater: no driver event appears, yet the
            // updater itself would still allow a check.
            updates->check();
            QVERIFY(harness.driver.events.isEmpty());
            QVERIFY(updates->updater().canCheckForUpdates());
        }
        // Once `job` is destroyed the probe is empty again, so the same call now reaches the feed
        // and shows "checking", then "found".
        updates->check();
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events, (QStringList{"checking", "found"}), processWait);
    }

    void requireIdle() {
        UpdaterHarness harness;
        const auto updates = controller(harness);
        // Before the application installs its probe nothing is busy.
        updates->requireIdle();
        JobRunning job;
        try {
            updates->requireIdle();
            QFAIL("no refusal");
        } catch (const UpdateRefusal& refusal) {
            QCOMPARE(refusal.error().domain, QString("Vantly.Update"));
            QCOMPARE(refusal.error().code, 1);
            // Without a language in the settings the message is German.
            QCOMPARE(refusal.error().description(), QString("Bitte den laufenden Vorgang abschließen."));
        }
        // The language of the moment of refusal.
        harness.settings.set(OrbProduct::languageKey, "en");
        try {
            updates->requireIdle();
            QFAIL("no refusal");
        } catch (const UpdateRefusal& refusal) {
            QCOMPARE(refusal.error().description(), QString("Please finish the current operation."));
        }
    }

    void delegateRefusesACheckWhileAJobRuns() {
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20")});
        const auto updates = controller(harness);
        UpdateError error;
        // With no job both delegate answers allow; with one, each returns false and fills `error`
        // with domain "Vantly.Update" and code 1.
        QVERIFY(updates->mayPerformUpdateCheck(&error));
        JobRunning job;
        QVERIFY(!updates->mayPerformUpdateCheck(&error));
        QCOMPARE(error.domain, QString("Vantly.Update"));
        QVERIFY(!updates->mayProceedWithUpdate(UpdateItem{}, &error));
        QCOMPARE(error.code, 1);

        // The framework asked directly (a check that bypasses check()).
        updates->updater().checkForUpdates();
        QCOMPARE(harness.driver.events, QStringList{"error"});
        QCOMPARE(harness.driver.error->domain, QString("Vantly.Update"));
        QCOMPARE(harness.driver.error->code, 1);
        QVERIFY(harness.server.requests().isEmpty());
    }

    void foundUpdateIsRefusedWhenAJobStartedMeanwhile() {
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20")});
        const auto updates = controller(harness);
        QTRY_VERIFY_WITH_TIMEOUT(updates->canCheck.get(), processWait);
        // The job starts while the feed is on its way.
        harness.server.onRequest = [](const QString&) { AppActivity::setBusy([] { return true; }); };
        updates->check();
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events, (QStringList{"checking", "error"}), processWait);
        QCOMPARE(harness.driver.error->domain, QString("Vantly.Update"));
        QCOMPARE(harness.driver.count("found"), 0);
        // `canCheck` comes back after the refused update.
        QTRY_VERIFY_WITH_TIMEOUT(updates->canCheck.get(), processWait);
    }
};

// A window must be shown for the acknowledgement's moment (offscreen).
QTEST_MAIN(AppUpdatesTest)
#include "AppUpdatesTest.moc"
