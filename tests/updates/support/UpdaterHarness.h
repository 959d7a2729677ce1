#pragma once

#include "FakeUpdateDriver.h"
#include "InstallFixture.h"
#include "LocalHttpServer.h"

#include "platform/MemorySettingsStore.h"
#include "updates/framework/UpdateFeed.h"
#include "updates/framework/Updater.h"

#include <QProcess>

#include <memory>

namespace loomia::test {

// A delegate whose answers the test sets.
class TestDelegate : public updates::UpdaterDelegate {
public:
    bool allowCheck = true;
    bool allowProceed = true;
    int checkQuestions = 0;
    int proceedQuestions = 0;

    bool mayPerformUpdateCheck(updates::UpdateError* error) override;
    bool mayProceedWithUpdate(const updates::UpdateItem& item, updates::UpdateError* error) override;
};

// Everything one updater test needs: the server with the feed, the install
// folder, the fake driver, the settings, a stand-in process for the running
// Loomia (the helper waits for it; asking Loomia to quit ends it) and a
// clock the test moves.
class UpdaterHarness {
public:
    // `baseTemplate`: where the install fixture goes (see InstallFixture).
    explicit UpdaterHarness(const QString& baseTemplate = {});
    ~UpdaterHarness();

    LocalHttpServer server;
    InstallFixture fixture;
    FakeUpdateDriver driver;
    TestDelegate delegate;
    MemorySettingsStore settings;
    qint64 clock = 1'800'000'000;
    int quitRequests = 0;
    // When false, asking to quit does not end the stand-in (the test ends it).
    bool quitEndsStandIn = true;

    updates::UpdaterSetup setup();
    updates::Updater& make(updates::UpdaterSetup setup);
    updates::Updater& make() { return make(setup()); }
    updates::Updater& updater() { return *updater_; }

    // Serves a feed of these items at /feed.json.
    void serveFeed(const QList<updates::UpdateItem>& items);
    // Serves a release archive of this version and returns its signed item.
    updates::UpdateItem publish(const QString& version, const QString& build,
                                ReleaseStart start = ReleaseStart::acknowledges);

    void endStandIn();
    // Ends the updater as Loomia's exit would (without ending its session).
    void dropUpdater() { updater_.reset(); }

private:
    QProcess standIn_;
    std::unique_ptr<updates::Updater> updater_;
};

} // namespace loomia::test
