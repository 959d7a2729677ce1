/*
 * Connects an Updater to a local feed server, an install fixture, a fake driver, in-memory
 * settings and a clock the test sets, with a sleeping process standing in for the running app.
 * setup builds the configuration from these, and make replaces any existing updater with one built
 * from a configuration. publish and serveFeed place archives and the feed on the server.
 */
#include "UpdaterHarness.h"

namespace loomia::test {

using namespace loomia::updates;

bool TestDelegate::mayPerformUpdateCheck(UpdateError* error) {
    ++checkQuestions;
    // The error is written only on refusal, so a non-null pointer is needed then.
    if (!allowCheck) {
        *error = UpdateError{QStringLiteral("Test.Delegate"), 7, {}};
    }
    return allowCheck;
}

bool TestDelegate::mayProceedWithUpdate(const UpdateItem&, UpdateError* error) {
    ++proceedQuestions;
    if (!allowProceed) {
        *error = UpdateError{QStringLiteral("Test.Delegate"), 8, {}};
    }
    return allowProceed;
}

UpdaterHarness::UpdaterHarness(const QString& baseTemplate) : fixture(baseTemplate) {
    standIn_.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    // Waiting here makes processId valid before setup passes it to the fixture.
    standIn_.waitForStarted();
}

UpdaterHarness::~UpdaterHarness() {
    updater_.reset();
    endStandIn();
}

void UpdaterHarness::endStandIn() {
    if (standIn_.state() != QProcess::NotRunning) {
        standIn_.kill();
        standIn_.waitForFinished();
    }
}

UpdaterSetup UpdaterHarness::setup() {
    UpdaterSetup setup =
        fixture.setup(server.url(QStringLiteral("/feed.json")), standIn_.processId(), [this] {
            ++quitRequests;
            if (quitEndsStandIn) {
                endStandIn();
            }
        });
    // This captures this rather than the value, so moving clock later changes what the updater
    // reads.
    setup.now = [this] { return clock; };
    return setup;
}

Updater& UpdaterHarness::make(UpdaterSetup setup) {
    // Resetting first destroys the old updater before the new one is built.
    updater_.reset();
    updater_ = std::make_unique<Updater>(std::move(setup), settings, driver, delegate);
    return *updater_;
}

void UpdaterHarness::serveFeed(const QList<UpdateItem>& items) {
    server.serve(QStringLiteral("/feed.json"), {updateFeed(items), "application/json"});
}

UpdateItem UpdaterHarness::publish(const QString& version, const QString& build, ReleaseStart start) {
    const QByteArray archive = fixture.releaseArchive(version, build, start);
    // Version "2.1" is served at "/Loomia-2.1.tar.xz".
    const QString path = QStringLiteral("/Loomia-%1.tar.xz").arg(version);
    server.serve(path, {archive});
    return fixture.item(version, build, server.url(path), archive);
}

} // namespace loomia::test
