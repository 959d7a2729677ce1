// The updater against a local HTTP server and a throw-away install folder:
// the permission request, checks and their results, release notes, the
// schedule, skip and remind-later, refused and damaged downloads, releases
// that are not what was offered, installs by the helper, with and without a
// rollback, interrupted installs and what they leave.

#include "Processes.h"
#include "UpdaterHarness.h"

#include "updates/framework/InstallSwap.h"
#include "updates/framework/ReleaseUnpacker.h"
#include "updates/framework/UpdateFeed.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <semaphore>

using namespace loomia::updates;
using loomia::test::programsRunningBelow;
using loomia::test::UpdaterHarness;

namespace {

// Generous: the steps run real programs (bsdtar, the helper, the fake
// Loomia) on a machine that may be busy.
constexpr int processWait = 60000;

// Seconds in one day: 24 * 60 * 60 = 86400. The tests use it as the gap between scheduled checks
// that secondsUntilScheduledCheck reports, and as the step by which they move the harness clock.
qint64 day() {
    return 24 * 60 * 60;
}

// A staging folder as the updater makes one: this user's, and no one
// else's to enter.
void makeStaging(const std::filesystem::path& staging) {
    // create_directory only makes the last level, so the parent is made first; without it a
    // staging path under a new folder would throw.
    std::filesystem::create_directories(staging.parent_path());
    // Made with create_directory rather than create_directories, so that only the staging folder
    // itself gets the restricted mode below.
    std::filesystem::create_directory(staging);
    // Replaces the whole mode with owner_all (0700). The abandoned-staging test depends on this:
    // it adds others_exec to one folder to make the "open" case, and that folder must then
    // survive.
    std::filesystem::permissions(staging, std::filesystem::perms::owner_all);
}

// A user-started check that finds `item`, answered with install.
void downloadThroughUser(UpdaterHarness& harness) {
    // Set before the check, so the driver answers the offer with install as soon as it arrives.
    // Callers that also want the install to go past "ready" set answerReady themselves.
    harness.driver.answerFound = UpdateChoice::install;
    harness.updater().checkForUpdates();
}

} // namespace

// Each private slot is a Qt Test function. A slot ending in _data fills a table, and its partner
// slot runs once per row, reading the columns with QFETCH. Every test builds its own
// UpdaterHarness or InstallFixture, and make() gives a fresh updater over that harness's settings,
// so a test can play several launches in a row.
class UpdaterFlowTest : public QObject {
    Q_OBJECT

private slots:
    // First start: nothing is asked, and with permission undecided no check is scheduled (empty
    // optional).
    void permissionIsAskedOnTheSecondLaunch() {
        UpdaterHarness harness;
        harness.serveFeed({});
        QVERIFY(harness.make().start(nullptr));
        QCOMPARE(harness.driver.count("permission"), 0);
        QVERIFY(!harness.updater().secondsUntilScheduledCheck());

        // Second start over the same settings: the launch count from the first start makes this
        // the launch that asks for permission, exactly once.
        QVERIFY(harness.make().start(nullptr));
        QCOMPARE(harness.driver.count("permission"), 1);
        // The first flag answers yes to automatic checks. The scheduled check that follows must
        // not open any window.
        harness.driver.permissionReply({true, false});
        QVERIFY(harness.updater().automaticallyChecksForUpdates());
        // Never checked before: the scheduled check is due at once, and runs silently.
        QCOMPARE(harness.updater().secondsUntilScheduledCheck(), std::optional<qint64>(0));
        // The silent check fetches only the feed. The feed is empty, so the driver's events stay
        // just "permission", as checked below.
        QTRY_COMPARE_WITH_TIMEOUT(harness.server.requests(), QStringList{"/feed.json"}, processWait);
        QTRY_VERIFY_WITH_TIMEOUT(harness.updater().canCheckForUpdates(), processWait);
        // Once the check has run, the next one is a full day away: 86400 seconds, measured from
        // the harness clock.
        QCOMPARE(harness.updater().secondsUntilScheduledCheck(), std::optional<qint64>(day()));
        QCOMPARE(harness.driver.events, QStringList{"permission"});

        // Decided: never asked again.
        QVERIFY(harness.make().start(nullptr));
        QCOMPARE(harness.driver.count("permission"), 1);
    }

    void notNowTurnsAutomaticChecksOff() {
        UpdaterHarness harness;
        // A stored launch count of 1 makes this start the second launch, the one that asks for
        // permission.
        harness.settings.set(Updater::launchCountKey, "1");
        QVERIFY(harness.make().start(nullptr));
        // "Not now": both flags false.
        harness.driver.permissionReply({false, false});
        // The key is written even for a refusal, so a stored false can be told apart from a
        // question that was never answered.
        QVERIFY(harness.settings.has(Updater::automaticChecksKey));
        QVERIFY(!harness.updater().automaticallyChecksForUpdates());
        QVERIFY(!harness.updater().secondsUntilScheduledCheck());
    }

    // Both starts share the harness settings. Only lastCheckKey changes between them.
    void scheduledCheckRunsWhenADayHasPassed() {
        UpdaterHarness harness;
        harness.serveFeed({});
        harness.settings.set(Updater::automaticChecksKey, true);
        // Last check 86400 - 60 = 86340 seconds before the harness clock, so the next one is due
        // in 86400 - 86340 = 60 seconds.
        harness.settings.set(Updater::lastCheckKey, std::to_string(harness.clock - day() + 60));
        QVERIFY(harness.make().start(nullptr));
        QCOMPARE(harness.updater().secondsUntilScheduledCheck(), std::optional<qint64>(60));

        // Two days ago is past due, so this start runs the check at once: one feed request.
        harness.settings.set(Updater::lastCheckKey, std::to_string(harness.clock - 2 * day()));
        QVERIFY(harness.make().start(nullptr));
        QTRY_COMPARE_WITH_TIMEOUT(harness.server.requests().size(), 1, processWait);
        // After the check, the last-check time is the harness's fake clock, not wall time.
        QTRY_COMPARE_WITH_TIMEOUT(harness.settings.string(Updater::lastCheckKey),
                                  std::to_string(harness.clock), processWait);
    }

    // The rows are indexed by an int that the switch below reads. Row 3 falls through to the
    // default branch.
    void startNeedsFeedKeyAndFolder_data() {
        QTest::addColumn<int>("broken");
        QTest::newRow("no feed") << 0;
        QTest::newRow("plain http elsewhere") << 1;
        QTest::newRow("no key") << 2;
        QTest::newRow("no install folder") << 3;
    }
    void startNeedsFeedKeyAndFolder() {
        QFETCH(int, broken);
        UpdaterHarness harness;
        UpdaterSetup setup = harness.setup();
        switch (broken) {
        case 0:
            setup.configuration.feedUrl = QUrl();
            break;
        case 1:
            // The harness's own feed is plain http on loopback, which redirect tests show is
            // accepted. Plain http to another host must make start fail.
            setup.configuration.feedUrl = QUrl("http://updates.example.org/feed.json");
            break;
        case 2:
            setup.configuration.publicKey.clear();
            break;
        default:
            // An empty location leaves the updater no install folder to update.
            setup.location = {};
        }
        UpdateError error;
        // Each broken setup makes start return false with notConfigured, and the updater stays
        // inert: it cannot check, and a user check opens no window.
        QVERIFY(!harness.make(setup).start(&error));
        QCOMPARE(error.code, UpdateErrorCode::notConfigured);
        QVERIFY(!harness.updater().canCheckForUpdates());
        harness.updater().checkForUpdates();
        QVERIFY(harness.driver.events.isEmpty());
    }

    void checkFindsAnUpdate_data() {
        QTest::addColumn<bool>("critical");
        QTest::newRow("not critical") << false;
        QTest::newRow("critical") << true;
    }
    void checkFindsAnUpdate() {
        QFETCH(bool, critical);
        UpdaterHarness harness;
        // publish yields the 2.0 build 20 item, which the test then marks critical or not and
        // gives an information URL before serving it.
        UpdateItem item = harness.publish("2.0", "20");
        item.critical = critical;
        item.informationUrl = QUrl("https://example.org/2.0");
        harness.serveFeed({item});
        QVERIFY(harness.make().start(nullptr));
        // Waits until the updater is idle before the user starts a check.
        QTRY_VERIFY_WITH_TIMEOUT(harness.updater().canCheckForUpdates(), processWait);

        harness.updater().checkForUpdates();
        // While a check runs, canCheckForUpdates is false. That is what keeps two checks from
        // overlapping.
        QVERIFY(!harness.updater().canCheckForUpdates());
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events, (QStringList{"checking", "found"}), processWait);
        QCOMPARE(harness.driver.foundItem->version, QString("2.0"));
        QCOMPARE(harness.driver.foundItem->critical, critical);
        QCOMPARE(harness.driver.foundItem->informationUrl, item.informationUrl);
        QVERIFY(harness.driver.foundState->userInitiated);
        // Through the check and the offer, the delegate is asked once whether to check and once
        // whether to proceed.
        QCOMPARE(harness.delegate.checkQuestions, 1);
        QCOMPARE(harness.delegate.proceedQuestions, 1);

        // Asking again while the offer is open only brings it forward.
        harness.updater().checkForUpdates();
        QCOMPARE(harness.driver.events.last(), QString("focus"));

        // Dismiss stores the release as "version/build", here "2.0/20", under the remind-later
        // key, and returns the updater to idle.
        harness.driver.foundReply(UpdateChoice::dismiss);
        QVERIFY(harness.updater().canCheckForUpdates());
        QCOMPARE(harness.settings.string(Updater::remindLaterReleaseKey),
                 std::optional<std::string>("2.0/20"));
        // A second answer from the same window changes nothing.
        harness.driver.foundReply(UpdateChoice::skip);
        QVERIFY(!harness.settings.has(Updater::skippedReleaseKey));
    }

    // notes is either the marker "embedded" or a server path. event is the driver event expected
    // last; an empty event means no notes are fetched at all.
    void releaseNotes_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("event");
        QTest::newRow("embedded") << "embedded"
                                  << "";
        QTest::newRow("downloaded") << "/notes.html"
                                    << "notes";
        QTest::newRow("failing") << "/missing.html"
                                 << "notesFailed";
    }
    void releaseNotes() {
        QFETCH(QString, notes);
        QFETCH(QString, event);
        UpdaterHarness harness;
        UpdateItem item = harness.publish("2.0", "20");
        if (notes == "embedded") {
            // The embedded HTML rides in the feed item, so no request for notes should follow.
            item.releaseNotesHtml = "<p>Eingebettet</p>";
        } else {
            item.releaseNotesUrl = harness.server.url(notes);
        }
        // Served in every row but requested only in "downloaded". "/missing.html" is never served,
        // so that request fails.
        harness.server.serve("/notes.html", {"<p>Geladen</p>", "text/html; charset=utf-8"});
        harness.serveFeed({item});
        QVERIFY(harness.make().start(nullptr));
        harness.updater().checkForUpdates();
        QTRY_VERIFY_WITH_TIMEOUT(harness.driver.count("found") == 1, processWait);
        if (event.isEmpty()) {
            QCOMPARE(harness.driver.foundItem->releaseNotesHtml, QString("<p>Eingebettet</p>"));
            // Embedded notes cost no request besides the feed.
            QCOMPARE(harness.server.requests(), QStringList{"/feed.json"});
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), event, processWait);
        if (event == "notes") {
            QCOMPARE(harness.driver.notes->data, QByteArray("<p>Geladen</p>"));
            // The Content-Type "text/html; charset=utf-8" comes out split: "text/html" as the MIME
            // type, "utf-8" as the text encoding.
            QCOMPARE(harness.driver.notes->mimeType, QString("text/html"));
            QCOMPARE(harness.driver.notes->textEncoding, QString("utf-8"));
            QCOMPARE(harness.driver.notes->url, harness.server.url("/notes.html"));
        }
    }

    // The reason column holds the int that the notFound error's userInfo must carry, one value per
    // row as its name says.
    void noUpdateReasons_data() {
        QTest::addColumn<QList<UpdateItem>>("items");
        QTest::addColumn<int>("reason");
        UpdateItem same;
        same.version = "1.0";
        same.build = "10";
        // URL and length are filled in so each item is otherwise complete, and only version or
        // architecture decide the outcome against the installed 1.0 build 10.
        same.downloadUrl = QUrl("http://127.0.0.1/x");
        same.length = 1;
        UpdateItem older = same;
        older.version = "0.9";
        UpdateItem otherMachine = same;
        otherMachine.version = "2.0";
        // Newer than 1.0, but built only for riscv64, so no item fits this machine.
        otherMachine.architectures = {"riscv64"};
        QTest::newRow("0 nothing offered") << QList<UpdateItem>{} << 0;
        QTest::newRow("1 same version") << QList{same} << 1;
        QTest::newRow("2 installed is newer") << QList{older} << 2;
        QTest::newRow("3 none fits") << QList{otherMachine} << 3;
    }
    void noUpdateReasons() {
        QFETCH(QList<UpdateItem>, items);
        QFETCH(int, reason);
        UpdaterHarness harness;
        harness.serveFeed(items);
        QVERIFY(harness.make().start(nullptr));
        harness.updater().checkForUpdates();
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events, (QStringList{"checking", "notFound"}), processWait);
        const QVariant stored = harness.driver.notFound->userInfo.value(UpdateError::noUpdateReasonKey);
        // The reason must be stored as an Int, not merely be something that converts to one.
        QCOMPARE(stored.typeId(), QMetaType::Int);
        QCOMPARE(stored.toInt(), reason);
        // The notFound window keeps the updater busy until the driver acknowledges it.
        QVERIFY(!harness.updater().canCheckForUpdates());
        harness.driver.acknowledge();
        QVERIFY(harness.updater().canCheckForUpdates());
    }

    void aFeedThatCannotBeReadIsAnError() {
        UpdaterHarness harness;
        // A reply that is not a feed ends as feedFailed, and the updater is idle again right away,
        // with no acknowledgement needed.
        harness.server.serve("/feed.json", {"<html>not a feed</html>", "text/html"});
        QVERIFY(harness.make().start(nullptr));
        harness.updater().checkForUpdates();
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events, (QStringList{"checking", "error"}), processWait);
        QCOMPARE(harness.driver.error->code, UpdateErrorCode::feedFailed);
        QVERIFY(harness.updater().canCheckForUpdates());
    }

    void anOversizedFeedIsRefused() {
        UpdaterHarness harness;
        // 4096 spaces plus 13 bytes of valid JSON make 4109 bytes, more than the 1024-byte limit
        // below. The JSON parses, so only the size can refuse it.
        harness.server.serve("/feed.json", {QByteArray(4096, ' ') + "{\"items\": []}", "application/json"});
        UpdaterSetup setup = harness.setup();
        setup.limits.maxFeedBytes = 1024;
        QVERIFY(harness.make(setup).start(nullptr));
        harness.updater().checkForUpdates();
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events, (QStringList{"checking", "error"}), processWait);
        QCOMPARE(harness.driver.error->code, UpdateErrorCode::feedFailed);
    }

    void redirectsStayOnAllowedAddresses_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("event");
        // An empty target means a redirect to the server's own loopback URL. It is followed, and
        // the empty feed there gives notFound.
        QTest::newRow("loopback") << ""
                                  << "notFound";
        QTest::newRow("plain http elsewhere") << "http://updates.example.org/feed.json"
                                              << "error";
        QTest::newRow("file") << "file:///etc/passwd"
                              << "error";
    }
    void redirectsStayOnAllowedAddresses() {
        QFETCH(QString, target);
        QFETCH(QString, event);
        UpdaterHarness harness;
        harness.server.serve("/real-feed.json", {updateFeed({}), "application/json"});
        const QByteArray location =
            target.isEmpty() ? harness.server.url("/real-feed.json").toEncoded() : target.toUtf8();
        // A 302 reply with location as its redirect target. The other two rows point off loopback
        // over plain http or at a file: URL, and both must end as feedFailed.
        harness.server.serve("/feed.json", {"moved", "text/plain", 302, -1, -1, location});
        QVERIFY(harness.make().start(nullptr));
        harness.updater().checkForUpdates();
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events, (QStringList{"checking", event}), processWait);
        if (event == "error") {
            QCOMPARE(harness.driver.error->code, UpdateErrorCode::feedFailed);
        }
    }

    void cancelledCheckShowsNothingMore() {
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20")});
        QVERIFY(harness.make().start(nullptr));
        harness.updater().checkForUpdates();
        // Cancel takes effect at once: "dismiss" is recorded and the updater is idle before any
        // reply arrives.
        harness.driver.cancel();
        QCOMPARE(harness.driver.events, (QStringList{"checking", "dismiss"}));
        QVERIFY(harness.updater().canCheckForUpdates());
        // The next check gets exactly one offer: the cancelled one never arrives.
        harness.updater().checkForUpdates();
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.count("found"), 1, processWait);
        // Runs pending events, so a late offer from the cancelled check would show up here as a
        // second "found".
        QTest::qWait(0);
        QCOMPARE(harness.driver.count("found"), 1);
    }

    void scheduledChecksHonourSkipAndRemindLater() {
        UpdaterHarness harness;
        UpdateItem item = harness.publish("2.0", "20");
        harness.serveFeed({item});
        QVERIFY(harness.make().start(nullptr));

        // Same "version/build" form as the remind-later key.
        harness.settings.set(Updater::skippedReleaseKey, "2.0/20");
        // A background check fetches the feed but, for a skipped release, shows nothing.
        harness.updater().checkForUpdatesInBackground();
        QTRY_COMPARE_WITH_TIMEOUT(harness.server.requests().size(), 1, processWait);
        QTRY_VERIFY_WITH_TIMEOUT(harness.updater().canCheckForUpdates(), processWait);
        QVERIFY(harness.driver.events.isEmpty());
        // The user asking sees it all the same.
        harness.updater().checkForUpdates();
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.count("found"), 1, processWait);
        // This dismiss sets remind-later for 2.0/20.
        harness.driver.foundReply(UpdateChoice::dismiss);

        harness.settings.remove(Updater::skippedReleaseKey);
        harness.updater().checkForUpdatesInBackground();
        // Three feed requests by now: the first background check, the user check and this one. The
        // reminder is not yet due, so still only one "found".
        QTRY_COMPARE_WITH_TIMEOUT(harness.server.requests().size(), 3, processWait);
        QTRY_VERIFY_WITH_TIMEOUT(harness.updater().canCheckForUpdates(), processWait);
        QCOMPARE(harness.driver.count("found"), 1);

        // One day later the reminder is due, and the background offer appears with userInitiated
        // false.
        harness.clock += day();
        harness.updater().checkForUpdatesInBackground();
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.count("found"), 2, processWait);
        QVERIFY(!harness.driver.foundState->userInitiated);
        harness.driver.foundReply(UpdateChoice::skip);
        QCOMPARE(harness.settings.string(Updater::skippedReleaseKey), std::optional<std::string>("2.0/20"));

        // A critical update is offered even when skipped.
        item.critical = true;
        harness.serveFeed({item});
        harness.updater().checkForUpdatesInBackground();
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.count("found"), 3, processWait);
    }

    void scheduledCheckRefusedByTheDelegateIsSilent() {
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20")});
        QVERIFY(harness.make().start(nullptr));
        // With the delegate refusing, a background check ends without any event. A user check gets
        // an error in the delegate's own domain, and no request reaches the server in either case.
        harness.delegate.allowCheck = false;
        harness.updater().checkForUpdatesInBackground();
        QVERIFY(harness.driver.events.isEmpty());
        harness.updater().checkForUpdates();
        QCOMPARE(harness.driver.events, QStringList{"error"});
        QCOMPARE(harness.driver.error->domain, QString("Test.Delegate"));
        QVERIFY(harness.server.requests().isEmpty());
    }

    void downloadIsVerifiedAndUnpacked() {
        UpdaterHarness harness;
        const UpdateItem item = harness.publish("2.0", "20");
        harness.serveFeed({item});
        QVERIFY(harness.make().start(nullptr));
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("ready"), processWait);
        // The full path of a download: offer, download with its expected and received sizes,
        // unpacking with progress, then the ready offer.
        QCOMPARE(harness.driver.events,
                 (QStringList{"checking", "found", "downloadStarted", "expected", "received",
                              "extractionStarted", "extraction", "ready"}));
        QCOMPARE(harness.driver.download.expected, quint64(item.length));
        QCOMPARE(harness.driver.download.received, quint64(item.length));
        // received / expected = 1.0 once the whole item.length has arrived.
        QCOMPARE(harness.driver.download.fraction(), std::optional(1.0));
        QCOMPARE(harness.driver.extraction.last(), 1.0);
        // Unpacking progress never goes backwards and ends at exactly 1.0.
        QVERIFY(std::is_sorted(harness.driver.extraction.begin(), harness.driver.extraction.end()));

        // Unpacked beside the install folder; nothing installed yet.
        QCOMPARE(harness.fixture.stagingFolders().size(), 1);
        // The staging folder sits in the install folder's parent, and the unpacked release sits in
        // its "new" folder.
        const QString staging = harness.fixture.parent() + "/" + harness.fixture.stagingFolders().front();
        QCOMPARE(loomia::test::readAll(staging + "/new/share/loomia/version.txt"), QByteArray("2.0"));
        QCOMPARE(harness.fixture.installedVersion(), QString("1.0"));

        // Not now: the download goes.
        harness.driver.readyReply(UpdateChoice::skip);
        QVERIFY(harness.fixture.stagingFolders().isEmpty());
        QVERIFY(harness.updater().canCheckForUpdates());
        QVERIFY(!harness.settings.has(Updater::skippedReleaseKey));
    }

    // The item promises 1000 bytes; the server sends 250 and then nothing.
    void downloadProgressAndCancel() {
        UpdaterHarness harness;
        UpdateItem item =
            harness.fixture.item("2.0", "20", harness.server.url("/slow.tar.xz"), QByteArray(1000, 'a'));
        // The server holds 1000 bytes but stops after 250, so progress settles at 250 / 1000 =
        // 0.25.
        harness.server.serve("/slow.tar.xz",
                             {QByteArray(1000, 'a'), "application/octet-stream", 200, -1, 250});
        harness.serveFeed({item});
        QVERIFY(harness.make().start(nullptr));
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.download.fraction(), std::optional(0.25), processWait);
        QCOMPARE(harness.driver.download.expected, quint64(1000));
        // The staging folder already exists while the download is still under way.
        QCOMPARE(harness.fixture.stagingFolders().size(), 1);
        // Cancel mid-download removes that folder at once and leaves the updater idle.
        harness.driver.cancel();
        QCOMPARE(harness.driver.events.last(), QString("dismiss"));
        QVERIFY(harness.fixture.stagingFolders().isEmpty());
        QVERIFY(harness.updater().canCheckForUpdates());
    }

    // code holds the expected UpdateErrorCode as an int, compared below with error->code.
    void stalledRequestsTimeOut_data() {
        QTest::addColumn<QString>("stalled");
        QTest::addColumn<int>("code");
        QTest::newRow("feed") << "/feed.json" << UpdateErrorCode::feedFailed;
        QTest::newRow("download") << "/slow.tar.xz" << UpdateErrorCode::downloadFailed;
    }
    void stalledRequestsTimeOut() {
        QFETCH(QString, stalled);
        QFETCH(int, code);
        UpdaterHarness harness;
        const UpdateItem item =
            harness.fixture.item("2.0", "20", harness.server.url("/slow.tar.xz"), QByteArray(1000, 'a'));
        harness.server.serve("/slow.tar.xz",
                             {QByteArray(1000, 'a'), "application/octet-stream", 200, -1, 250});
        harness.serveFeed({item});
        // Only in the "feed" row: the feed itself stops after 10 bytes, so the check never
        // completes. In the other row the feed is whole and the download stops after 250 bytes.
        if (stalled == "/feed.json") {
            const QByteArray feed = updateFeed({item});
            harness.server.serve("/feed.json", {feed, "application/json", 200, -1, 10});
        }
        UpdaterSetup setup = harness.setup();
        // Without data for 300 ms, a request ends as an error: feedFailed for the feed,
        // downloadFailed for the download.
        setup.limits.idleTimeout = std::chrono::milliseconds(300);
        QVERIFY(harness.make(setup).start(nullptr));
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("error"), processWait);
        QCOMPARE(harness.driver.error->code, code);
        // In both rows the failure leaves no staging folder behind.
        QVERIFY(harness.fixture.stagingFolders().isEmpty());
    }

    void damagedDownloadsAreRefused_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("code");
        QTest::newRow("wrong signature") << "signature" << 3001;
        QTest::newRow("no signature") << "unsigned" << 3001;
        QTest::newRow("other key") << "key" << 3001;
        QTest::newRow("shorter than announced") << "short" << 3002;
        QTest::newRow("longer than announced") << "long" << 3002;
        QTest::newRow("signed, but not an archive") << "garbage" << 3002;
    }
    void damagedDownloadsAreRefused() {
        QFETCH(QString, damage);
        QFETCH(int, code);
        UpdaterHarness harness;
        UpdateItem item = harness.publish("2.0", "20");
        QByteArray archive = harness.fixture.releaseArchive("2.0", "20");
        if (damage == "signature") {
            // Flips one bit of the signature's sixth byte. The archive is untouched, so only
            // verification can fail.
            item.signature[5] = static_cast<char>(item.signature[5] ^ 0x40);
        } else if (damage == "unsigned") {
            item.signature.clear();
        } else if (damage == "key") {
            // A valid signature over the right archive, but made with a fresh key rather than the
            // one the updater is configured with.
            item.signature = signEd25519(generateEd25519KeyPair().privateKey, archive).value();
        } else if (damage == "short") {
            // Serves the archive 10 bytes short while item.length still announces the full size.
            // The next branch serves 10 extra bytes instead.
            harness.server.serve("/Loomia-2.0.tar.xz", {archive.left(archive.size() - 10)});
        } else if (damage == "long") {
            harness.server.serve("/Loomia-2.0.tar.xz", {archive + QByteArray(10, 'x')});
        } else {
            // 2000 bytes that are not an archive. The item is rebuilt from these bytes, so its
            // length and signature match and only unpacking can refuse them.
            archive = QByteArray(2000, 'g');
            harness.server.serve("/Loomia-2.0.tar.xz", {archive});
            item = harness.fixture.item("2.0", "20", item.downloadUrl, archive);
        }
        harness.serveFeed({item});
        QVERIFY(harness.make().start(nullptr));
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("error"), processWait);
        QCOMPARE(harness.driver.error->code, code);
        QCOMPARE(harness.driver.count("ready"), 0);
        // Only the rows expecting 3001 must show no extraction event at all.
        if (code == 3001) {
            // Refused before anything was unpacked.
            QCOMPARE(harness.driver.count("extraction"), 0);
        }
        // Whatever the damage, the staging folder is gone, 1.0 stays installed and the updater is
        // idle.
        QVERIFY(harness.fixture.stagingFolders().isEmpty());
        QCOMPARE(harness.fixture.installedVersion(), QString("1.0"));
        QVERIFY(harness.updater().canCheckForUpdates());
    }

    void archivesThatReachOutsideAreRefused() {
        UpdaterHarness harness;
        QTemporaryDir folder;
        loomia::test::writeAll(folder.filePath("bin/loomia"), "program");
        // The archive holds a symlink named etc that points at /etc, outside the release.
        QVERIFY(::symlink("/etc", folder.filePath("etc").toUtf8().constData()) == 0);
        // Written beside the temporary folder, so bsdtar does not pack the archive into itself.
        const QString archivePath = folder.filePath("../evil.tar.xz");
        QVERIFY(QProcess::execute("bsdtar", releasePackArguments(folder.path(), archivePath)) == 0);
        const QByteArray archive = loomia::test::readAll(archivePath);
        // The archive lies outside the QTemporaryDir, so it has to be removed here.
        QFile::remove(archivePath);
        harness.server.serve("/evil.tar.xz", {archive});
        harness.serveFeed({harness.fixture.item("2.0", "20", harness.server.url("/evil.tar.xz"), archive)});
        QVERIFY(harness.make().start(nullptr));
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("error"), processWait);
        // The symlink makes the whole release downloadDamaged, and its staging folder is removed.
        QCOMPARE(harness.driver.error->code, UpdateErrorCode::downloadDamaged);
        QVERIFY(harness.fixture.stagingFolders().isEmpty());
    }

    void unwritableInstallFolderIsError1003() {
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20")});
        UpdaterSetup setup = harness.setup();
        if (::geteuid() == 0) {
            // Permissions do not bind the superuser: put the folder where
            // nothing can be written instead.
            loomia::test::writeAll(harness.fixture.parent() + "/file", "");
            // A path under a regular file: creating any folder there fails even for root.
            setup.location.root = harness.fixture.parent() + "/file/Loomia";
        } else {
            // Read and enter only: the owner can no longer create the staging folder beside the
            // install folder.
            QFile::setPermissions(harness.fixture.parent(), QFile::ReadOwner | QFile::ExeOwner);
        }
        QVERIFY(harness.make(setup).start(nullptr));
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("error"), processWait);
        QCOMPARE(harness.driver.error->code, UpdateErrorCode::installFolderNotWritable);
        // The folder is tested before anything is downloaded.
        QCOMPARE(harness.driver.count("downloadStarted"), 0);
        // Gives owner write back so the fixture's folder can be removed later.
        QFile::setPermissions(harness.fixture.parent(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(harness.fixture.stagingFolders().isEmpty());
    }

    // A job started while the release was being prepared: the install
    // waits for it, and the prepared release is kept, not thrown away.
    void installRefusedAtTheLastStepKeepsTheRelease() {
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20")});
        QVERIFY(harness.make().start(nullptr));
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("ready"), processWait);
        // The delegate refuses only now, after the release is prepared. The refusal is reported at
        // once, no quit is requested and the staging folder stays.
        harness.delegate.allowProceed = false;
        harness.driver.readyReply(UpdateChoice::install);
        QCOMPARE(harness.driver.events.last(), QString("error"));
        QCOMPARE(harness.driver.error->domain, QString("Test.Delegate"));
        QCOMPARE(harness.quitRequests, 0);
        QCOMPARE(harness.fixture.stagingFolders().size(), 1);
        // Once the refusal is acknowledged the release is offered again.
        harness.driver.acknowledge();
        // The same prepared release is offered again without a new download: the archive was
        // fetched only once.
        QCOMPARE(harness.driver.events.last(), QString("ready"));
        QCOMPARE(harness.server.requests().count("/Loomia-2.0.tar.xz"), 1);
        harness.delegate.allowProceed = true;
        harness.driver.readyReply(UpdateChoice::install);
        // Once allowed, the install goes through and the new release starts and acknowledges.
        QTRY_COMPARE_WITH_TIMEOUT(harness.fixture.launches(), QStringList{"2.0 acknowledged"}, processWait);
    }

    // "Installieren" pressed on the offer while a job runs: refused before
    // anything is downloaded.
    void installPressedDuringAJobDownloadsNothing() {
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20")});
        QVERIFY(harness.make().start(nullptr));
        harness.updater().checkForUpdates();
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("found"), processWait);
        // Refused on the first offer: no download starts, the server sees only the feed request,
        // and the updater is idle again.
        harness.delegate.allowProceed = false;
        harness.driver.foundReply(UpdateChoice::install);
        QCOMPARE(harness.driver.events.last(), QString("error"));
        QCOMPARE(harness.driver.error->domain, QString("Test.Delegate"));
        QCOMPARE(harness.driver.count("downloadStarted"), 0);
        QCOMPARE(harness.server.requests(), QStringList{"/feed.json"});
        QVERIFY(harness.fixture.stagingFolders().isEmpty());
        QVERIFY(harness.updater().canCheckForUpdates());
    }

    void installSwapsAndRelaunches() {
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20")});
        QVERIFY(harness.make().start(nullptr));
        // With both answers preset, the flow runs from the offer through "ready" to "installing"
        // without further input.
        harness.driver.answerReady = UpdateChoice::install;
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("installing"), processWait);
        // While installing, no check can start.
        QVERIFY(!harness.updater().canCheckForUpdates());
        QTRY_COMPARE_WITH_TIMEOUT(harness.quitRequests, 1, processWait);
        // The installing window's retry asks again.
        harness.driver.retryTerminating();
        QCOMPARE(harness.quitRequests, 2);

        QTRY_COMPARE_WITH_TIMEOUT(harness.fixture.launches(), QStringList{"2.0 acknowledged"}, processWait);
        QCOMPARE(harness.fixture.installedVersion(), QString("2.0"));
        // The old release went with the acknowledgement.
        QTRY_VERIFY_WITH_TIMEOUT(harness.fixture.stagingFolders().isEmpty(), processWait);
        QVERIFY(!harness.fixture.markerPresent());
        // Hidden folders included, only the install folder is left in its parent: no staging, old
        // or failed release remains.
        QCOMPARE(QDir(harness.fixture.parent()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Loomia"});
    }

    void newReleaseThatFailsToStartIsRolledBack() {
        UpdaterHarness harness;
        // A release that exits with a failure at start. The helper then puts 1.0 back and starts
        // it, so the launches read "2.0 failed" then "1.0".
        harness.serveFeed({harness.publish("2.0", "20", loomia::test::ReleaseStart::fails)});
        QVERIFY(harness.make().start(nullptr));
        harness.driver.answerReady = UpdateChoice::install;
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.fixture.launches(), (QStringList{"2.0 failed", "1.0"}),
                                  processWait);
        QCOMPARE(harness.fixture.installedVersion(), QString("1.0"));
        QTRY_VERIFY_WITH_TIMEOUT(harness.fixture.stagingFolders().isEmpty(), processWait);
        QVERIFY(!harness.fixture.markerPresent());
    }

    void newReleaseThatNeverAcknowledgesIsRolledBack() {
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20", loomia::test::ReleaseStart::staysSilent)});
        UpdaterSetup setup = harness.setup();
        // The silent release gets 2 seconds to acknowledge before the rollback brings back and
        // starts 1.0.
        setup.limits.helperStartTimeoutSeconds = 2;
        QVERIFY(harness.make(setup).start(nullptr));
        harness.driver.answerReady = UpdateChoice::install;
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.fixture.launches(), (QStringList{"2.0 silent", "1.0"}),
                                  processWait);
        QCOMPARE(harness.fixture.installedVersion(), QString("1.0"));
        QTRY_VERIFY_WITH_TIMEOUT(harness.fixture.stagingFolders().isEmpty(), processWait);
    }

    void helperGivesUpWhenLoomiaDoesNotQuit() {
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20")});
        UpdaterSetup setup = harness.setup();
        setup.limits.helperQuitTimeoutSeconds = 1;
        QVERIFY(harness.make(setup).start(nullptr));
        harness.quitEndsStandIn = false;
        harness.driver.answerReady = UpdateChoice::install;
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.quitRequests, 1, processWait);
        // Loomia keeps running: the helper leaves the install folder alone.
        QTRY_VERIFY_WITH_TIMEOUT(harness.fixture.stagingFolders().isEmpty(), processWait);
        QCOMPARE(harness.fixture.installedVersion(), QString("1.0"));
        QVERIFY(harness.fixture.launches().isEmpty());
    }

    void helperRefusesIncompleteArguments() {
        QProcess helper;
        // An install folder given as the relative path "relative", with no staging folder or
        // program to relaunch: the helper exits with code 2.
        helper.start(QStringLiteral(LOOMIA_UPDATE_HELPER), {"--pid", "1", "--install-folder", "relative"});
        QVERIFY(helper.waitForFinished(processWait));
        QCOMPARE(helper.exitCode(), 2);
    }

    void failedSwapIsRolledBack() {
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20")});
        QVERIFY(harness.make().start(nullptr));
        harness.quitEndsStandIn = false;
        harness.driver.answerReady = UpdateChoice::install;
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.quitRequests, 1, processWait);
        // The new release vanishes while the helper waits: moving it in fails.
        QCOMPARE(harness.fixture.stagingFolders().size(), 1);
        const QString staging = harness.fixture.parent() + "/" + harness.fixture.stagingFolders().front();
        // Removes the unpacked release, so moving it into place fails once the helper goes on.
        QVERIFY(QDir(staging + "/new").removeRecursively());
        harness.endStandIn();
        QTRY_COMPARE_WITH_TIMEOUT(harness.fixture.launches(), QStringList{"1.0"}, processWait);
        QCOMPARE(harness.fixture.installedVersion(), QString("1.0"));
        QTRY_VERIFY_WITH_TIMEOUT(harness.fixture.stagingFolders().isEmpty(), processWait);
    }

    void swapWithNothingStagedChangesNothing() {
        loomia::test::InstallFixture fixture;
        const std::filesystem::path parent = fixture.parent().toStdString();
        const InstallPlan plan{parent / "Loomia", parent / ".loomia-update-test"};
        std::filesystem::create_directories(plan.staging);
        // A staging folder with no new release: both swap methods report nothingChanged, leave 1.0
        // installed and explain why in the message.
        for (const SwapMethod method : {SwapMethod::automatic, SwapMethod::renames}) {
            std::string message;
            QCOMPARE(swapInstallFolder(plan, message, method), SwapOutcome::nothingChanged);
            QCOMPARE(fixture.installedVersion(), QString("1.0"));
            QVERIFY(!message.empty());
        }
    }

    // Only the signed manifest inside the release says what it is: a
    // release that is not the offered item is refused after unpacking and
    // the install folder stays as it was.
    void offeredItemMustBeTheSignedRelease_data() {
        // Each row packs an archive with this version and build, while the feed item still claims
        // 2.0 build 20.
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::newRow("older release offered as newer") << "0.5"
                                                        << "5";
        QTest::newRow("installed release offered as newer") << "1.0"
                                                            << "10";
        QTest::newRow("other build of the offered version") << "2.0"
                                                            << "19";
        QTest::newRow("no manifest") << "2.0"
                                     << "";
    }
    // The release is refused as downloadDamaged before "ready", with no quit requested, no staging
    // folder left and 1.0 still installed.
    void offeredItemMustBeTheSignedRelease() {
        QFETCH(QString, version);
        QFETCH(QString, build);
        UpdaterHarness harness;
        const QByteArray archive = harness.fixture.releaseArchive(version, build);
        harness.server.serve("/Loomia-2.0.tar.xz", {archive});
        harness.serveFeed(
            {harness.fixture.item("2.0", "20", harness.server.url("/Loomia-2.0.tar.xz"), archive)});
        QVERIFY(harness.make().start(nullptr));
        harness.driver.answerReady = UpdateChoice::install;
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("error"), processWait);
        QCOMPARE(harness.driver.error->code, UpdateErrorCode::downloadDamaged);
        QCOMPARE(harness.driver.count("ready"), 0);
        QCOMPARE(harness.quitRequests, 0);
        QVERIFY(harness.fixture.stagingFolders().isEmpty());
        QCOMPARE(harness.fixture.installedVersion(), QString("1.0"));
    }

    // A helper ended half-way leaves a state the next launch finishes (the
    // exchange already put the new release in place) or, where no program
    // is at the install folder's path or the release cannot start, the
    // helper started again.
    void interruptedSwapIsFinished_data() {
        // interrupted names where the install stops, finisher names what runs afterwards (the
        // installed program or the helper), and version and launches give the expected outcome.
        QTest::addColumn<QString>("interrupted");
        QTest::addColumn<QString>("finisher");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("launches");
        QTest::newRow("after the exchange") << "exchange"
                                            << "launch"
                                            << "2.0" << QStringList{"2.0 acknowledged"};
        QTest::newRow("between the renames") << "renames"
                                             << "helper"
                                             << "2.0" << QStringList{"2.0 acknowledged"};
        QTest::newRow("waiting, release does not start") << "waiting"
                                                         << "helper"
                                                         << "1.0" << QStringList{"2.0 failed", "1.0"};
        QTest::newRow("rollback claimed") << "rollback claimed"
                                          << "helper"
                                          << "1.0" << QStringList{"1.0"};
        QTest::newRow("rollback claimed, then a launch") << "rollback claimed"
                                                         << "launch"
                                                         << "2.0" << QStringList{"2.0"};
        QTest::newRow("between the rollback's renames") << "rollback renames"
                                                        << "helper"
                                                        << "1.0" << QStringList{"1.0"};
    }
    void interruptedSwapIsFinished() {
        QFETCH(QString, interrupted);
        QFETCH(QString, finisher);
        QFETCH(QString, version);
        QFETCH(QStringList, launches);
        loomia::test::InstallFixture fixture;
        // Canonical path, so the plan's paths contain no symlinked parts.
        const std::filesystem::path parent = QDir(fixture.parent()).canonicalPath().toStdString();
        const InstallPlan plan{parent / "Loomia", parent / ".loomia-update-test"};
        makeStaging(plan.staging);
        QVERIFY(StagingLock::create(plan));
        // The release written into the staging folder's new folder starts with a failure only in
        // the "waiting" row; in every other row it acknowledges.
        fixture.writeRelease(QString::fromStdString(plan.newRelease().string()), "2.0", "20",
                             interrupted == "waiting" ? loomia::test::ReleaseStart::fails
                                                      : loomia::test::ReleaseStart::acknowledges);
        struct Ended {};
        // The callback passed to swapInstallFolder throws Ended, which stops the swap at the point
        // where it calls the callback.
        const auto end = [] { throw Ended{}; };
        std::string message;
        if (interrupted == "exchange" || interrupted == "renames") {
            QVERIFY_THROWS_EXCEPTION(
                Ended, swapInstallFolder(
                           plan, message,
                           interrupted == "exchange" ? SwapMethod::automatic : SwapMethod::renames, end));
            // The exchange leaves no moment without a program at the path.
            QCOMPARE(std::filesystem::exists(plan.installFolder / "bin/loomia"), interrupted == "exchange");
        } else {
            // Every other row completes the swap first and is interrupted only after it.
            QCOMPARE(swapInstallFolder(plan, message), SwapOutcome::swapped);
        }
        if (interrupted.startsWith("rollback")) {
            // Claims the installed marker for "rollback", as a helper does when it starts putting
            // the old release back.
            QVERIFY(claimInstalledMarker(plan.installFolder, "rollback"));
        }
        if (interrupted == "rollback renames") {
            // Moves the install folder to the failed-release path, leaving nothing at the install
            // path, as between the rollback's two renames.
            std::filesystem::rename(plan.installFolder, plan.failedRelease());
        }

        if (finisher == "launch") {
            // Running the installed program directly must succeed, with exit code 0.
            QCOMPARE(QProcess::execute(QString::fromStdString((plan.installFolder / "bin/loomia").string())),
                     0);
        } else {
            QProcess helper;
            // The helper is given the install folder, the staging folder and the program to
            // relaunch, and no --pid.
            helper.start(QStringLiteral(LOOMIA_UPDATE_HELPER),
                         {"--install-folder", QString::fromStdString(plan.installFolder.string()),
                          "--staging", QString::fromStdString(plan.staging.string()), "--relaunch",
                          "bin/loomia"});
            QVERIFY(helper.waitForFinished(processWait));
        }
        // Whichever way it finishes, the staging folder and the installed marker are gone
        // afterwards.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.launches(), launches, processWait);
        QCOMPARE(fixture.installedVersion(), version);
        QTRY_VERIFY_WITH_TIMEOUT(fixture.stagingFolders().isEmpty(), processWait);
        QVERIFY(!fixture.markerPresent());
    }

    // What updates of this install folder left when their Loomia or helper
    // was ended goes at the next launch, also when the lock file went with
    // an unpacking cut short; what someone holds, what belongs to another
    // install folder, a replaced release without its lock, what other users
    // can enter and what is not ours stays.
    void abandonedStagingGoesAtLaunch() {
        loomia::test::InstallFixture fixture;
        const std::filesystem::path parent = QDir(fixture.parent()).canonicalPath().toStdString();
        const std::filesystem::path root = parent / "Loomia";
        // Makes a staging folder with a new/bin folder and a lock that names owner as its install
        // folder. The lock is returned, so a caller can keep it held.
        const auto stage = [&](const std::string& name, const std::filesystem::path& owner) {
            const InstallPlan plan{owner, parent / name};
            makeStaging(plan.staging);
            std::filesystem::create_directories(plan.newRelease() / "bin");
            return StagingLock::create(plan);
        };
        QVERIFY(stage(".loomia-update-ended", root));
        // Kept in scope, so this lock is still held while the cleanup runs below.
        const auto held = stage(".loomia-update-held", root);
        QVERIFY(held);
        // Locked, but for the install folder "Other", not for root.
        QVERIFY(stage(".loomia-update-other", parent / "Other"));
        QVERIFY(stage(".loomia-update-open", root));
        // others_exec turns 0700 into 0701, so other users can enter the folder.
        std::filesystem::permissions(parent / ".loomia-update-open", std::filesystem::perms::others_exec,
                                     std::filesystem::perm_options::add);
        // No lock, but a partly unpacked release in new: this one is expected to go.
        makeStaging(parent / ".loomia-update-unlocked");
        std::filesystem::create_directories(parent / ".loomia-update-unlocked/new/share/many");
        // No lock, but an old folder, as a replaced release leaves it. This one stays.
        makeStaging(parent / ".loomia-update-swapped");
        std::filesystem::create_directories(parent / ".loomia-update-swapped/old/bin");
        std::filesystem::create_directories(parent / "elsewhere/.loomia-update-real");
        // A symlink named like a staging folder, pointing at a real folder elsewhere. Both the
        // link and its target stay.
        std::filesystem::create_directory_symlink(parent / "elsewhere/.loomia-update-real",
                                                  parent / ".loomia-update-link");
        std::filesystem::create_directories(parent / "Documents");
        // No installed marker, so acknowledgement returns false, yet the abandoned folders are
        // removed all the same.
        QVERIFY(!acknowledgeInstalledUpdate(root));
        // Of the staging-named entries, only "ended" and "unlocked" are gone. Sorted by name, the
        // rest are listed here.
        QCOMPARE(fixture.stagingFolders(),
                 (QStringList{".loomia-update-held", ".loomia-update-link", ".loomia-update-open",
                              ".loomia-update-other", ".loomia-update-swapped"}));
        QVERIFY(std::filesystem::is_directory(parent / "elsewhere/.loomia-update-real"));
        QVERIFY(std::filesystem::is_directory(parent / "Documents"));
        QCOMPARE(fixture.installedVersion(), QString("1.0"));
    }

    // The helper ended (SIGKILL) at any step of an install: its guardian
    // puts the old release back and starts it, whether the new release
    // exits at once, hangs or was never started, so recovery never depends
    // on the new release running.
    void helperEndedMidwayRollsBack_data() {
        // start is stored as an int for the column and turned back into ReleaseStart below. An
        // empty step means the test kills the helper itself.
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QStringList>("launches");
        QTest::newRow("exits at once, ended while rolling back")
            << int(loomia::test::ReleaseStart::fails) << "rollback" << QStringList{"2.0 failed", "1.0"};
        QTest::newRow("hangs, ended while waiting for it")
            << int(loomia::test::ReleaseStart::staysSilent) << "" << QStringList{"2.0 silent", "1.0"};
        QTest::newRow("ended right after the exchange")
            << int(loomia::test::ReleaseStart::acknowledges) << "swap" << QStringList{"1.0"};
    }
    void helperEndedMidwayRollsBack() {
        QFETCH(int, start);
        QFETCH(QString, step);
        QFETCH(QStringList, launches);
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20", loomia::test::ReleaseStart(start))});
        QVERIFY(harness.make().start(nullptr));
        harness.driver.answerReady = UpdateChoice::install;
        if (!step.isEmpty()) {
            // Set before the download, so the helper started later inherits it.
            qputenv("LOOMIA_UPDATE_HELPER_KILLED_AT", step.toUtf8());
        }
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.quitRequests, 1, processWait);
        // Cleared once the quit has been asked for, so processes started afterwards do not inherit
        // it.
        qunsetenv("LOOMIA_UPDATE_HELPER_KILLED_AT");
        if (step.isEmpty()) {
            // The new release hangs; the helper is killed while it waits for it.
            QTRY_COMPARE_WITH_TIMEOUT(harness.fixture.launches(), QStringList{"2.0 silent"}, processWait);
            qint64 helper = 0;
            // Finds the helper's pid by the folder it works in. Its guardian must still put 1.0
            // back after the SIGKILL.
            QTRY_VERIFY_WITH_TIMEOUT((helper = loomia::test::updateHelperWorkingIn(
                                          QDir(harness.fixture.parent()).canonicalPath())) > 0,
                                     processWait);
            QVERIFY(::kill(pid_t(helper), SIGKILL) == 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(harness.fixture.launches(), launches, processWait);
        QTRY_VERIFY_WITH_TIMEOUT(harness.fixture.stagingFolders().isEmpty(), processWait);
        QCOMPARE(harness.fixture.installedVersion(), QString("1.0"));
        QVERIFY(!harness.fixture.markerPresent());
        // The rollback's claim on the installed marker is gone as well.
        QVERIFY(!QFile::exists(harness.fixture.root() + "/.loomia-update-installed.rollback"));
        // No release is left running from the install folder or its staging.
        QTRY_VERIFY_WITH_TIMEOUT(programsRunningBelow(harness.fixture.parent()).isEmpty(), processWait);
    }

    // The signature of a large archive takes seconds: the windows go on
    // while it is checked.
    void signatureIsCheckedOffTheMainThread() {
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20")});
        UpdaterSetup setup = harness.setup();
        // Starts at 0, so the signature check blocks until the test releases it.
        std::binary_semaphore mayFinish(0);
        std::atomic<bool> onMainThread{true};
        QThread* const mainThread = QThread::currentThread();
        // Records which thread runs the check and waits on the semaphore before doing the real
        // Ed25519 verification.
        setup.verifySignature = [&](const QByteArray& key, const QByteArray& signature, const QString& file) {
            onMainThread = QThread::currentThread() == mainThread;
            // Bounded, so a check on the main thread fails the test instead of hanging it.
            const bool released = mayFinish.try_acquire_for(std::chrono::seconds(10));
            return released && verifyEd25519File(key, signature, file);
        };
        QVERIFY(harness.make(setup).start(nullptr));
        downloadThroughUser(harness);
        // The signature is being checked by now, and the check is held at the semaphore.
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("extractionStarted"), processWait);
        bool ticked = false;
        // Runs the main event loop with a zero-delay timer. It can fire only if the main thread is
        // not the one blocked in the check.
        QTimer::singleShot(0, [&ticked] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, 5000);
        QVERIFY(!onMainThread);
        // Lets the check finish, after which the release must reach "ready".
        mayFinish.release();
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("ready"), processWait);
    }

    // A signed release may not unpack into more than the limits allow.
    void unpackedReleasesAreBounded_data() {
        // Each row sets a limit that the fixture release exceeds. named is the word the error
        // description must contain.
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<qint64>("maxItems");
        QTest::addColumn<QString>("named");
        QTest::newRow("too many bytes") << qint64(1000) << qint64(1000) << "bytes";
        QTest::newRow("too many items") << qint64(1) << qint64(1) << "items";
    }
    void unpackedReleasesAreBounded() {
        QFETCH(qint64, maxBytes);
        QFETCH(qint64, maxItems);
        QFETCH(QString, named);
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20")});
        UpdaterSetup setup = harness.setup();
        // With 1000 bytes, or with one item and one byte, the unpacked release is too large. It is
        // refused as downloadDamaged before any extraction event.
        setup.limits.maxUnpackedBytes = maxBytes;
        setup.limits.maxUnpackedItems = maxItems;
        QVERIFY(harness.make(setup).start(nullptr));
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("error"), processWait);
        QCOMPARE(harness.driver.error->code, UpdateErrorCode::downloadDamaged);
        QVERIFY2(harness.driver.error->description().contains(named),
                 qPrintable(harness.driver.error->description()));
        QCOMPARE(harness.driver.count("extraction"), 0);
        QVERIFY(harness.fixture.stagingFolders().isEmpty());
    }

    // A release that could not run as a self-contained install folder
    // would never acknowledge: it is refused before anything is installed.
    void releasesThatCannotAcknowledgeAreRefused_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("named");
        // Removing the self-contained mark, or adding a second program to bin, makes a release
        // that is refused by name before "ready".
        QTest::newRow("plain install, no mark") << "share/loomia/self-contained"
                                                << "mark";
        QTest::newRow("another program in bin") << "bin/extra"
                                                << "bin folder";
    }
    void releasesThatCannotAcknowledgeAreRefused() {
        QFETCH(QString, change);
        QFETCH(QString, named);
        UpdaterHarness harness;
        const QString folder = harness.fixture.base() + "/unfit";
        harness.fixture.writeRelease(folder, "2.0", "20");
        if (change == "bin/extra") {
            // A second executable script beside the program in bin.
            loomia::test::writeAll(folder + "/" + change, "#!/bin/sh\n");
        } else {
            QVERIFY(QFile::remove(folder + "/" + change));
        }
        const QByteArray archive = harness.fixture.pack(folder);
        harness.server.serve("/unfit.tar.xz", {archive});
        harness.serveFeed({harness.fixture.item("2.0", "20", harness.server.url("/unfit.tar.xz"), archive)});
        QVERIFY(harness.make().start(nullptr));
        harness.driver.answerReady = UpdateChoice::install;
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("error"), processWait);
        QCOMPARE(harness.driver.error->code, UpdateErrorCode::downloadDamaged);
        QVERIFY2(harness.driver.error->description().contains(named),
                 qPrintable(harness.driver.error->description()));
        QCOMPARE(harness.driver.count("ready"), 0);
        QCOMPARE(harness.quitRequests, 0);
        QVERIFY(harness.fixture.stagingFolders().isEmpty());
        QCOMPARE(harness.fixture.installedVersion(), QString("1.0"));
    }

    // Where another user can change the folder that holds the install
    // folder, nothing is staged there: the update is refused before the
    // download, with its own error.
    void sharedInstallFolderIsRefused_data() {
        QTest::addColumn<int>("mode");
        // 01777 is world-writable with the sticky bit set; 0777 is world-writable without it. Both
        // are refused with installFolderShared before any download.
        QTest::newRow("shared and sticky, like /tmp") << 01777;
        QTest::newRow("writable by everybody") << 0777;
    }
    void sharedInstallFolderIsRefused() {
        QFETCH(int, mode);
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20")});
        QVERIFY(::chmod(harness.fixture.parent().toUtf8().constData(), static_cast<mode_t>(mode)) == 0);
        QVERIFY(harness.make().start(nullptr));
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("error"), processWait);
        QCOMPARE(harness.driver.error->code, UpdateErrorCode::installFolderShared);
        QCOMPARE(harness.driver.count("downloadStarted"), 0);
        QCOMPARE(harness.server.requests(), QStringList{"/feed.json"});
        QVERIFY(harness.fixture.stagingFolders().isEmpty());
        // Puts back 0755 for the fixture's parent folder.
        QVERIFY(::chmod(harness.fixture.parent().toUtf8().constData(), 0755) == 0);
    }

    // A feed the updater cannot fully read is an error, not "no update".
    void brokenFeedIsAnError() {
        UpdaterHarness harness;
        UpdateItem item = harness.publish("2.0", "20");
        QJsonObject json = updateFeedItem(item);
        // Adds a minimumGlibc field as a JSON number to an otherwise valid item. The check must
        // end as feedFailed, never as found or notFound.
        json.insert("minimumGlibc", 9.99);
        harness.server.serve("/feed.json", {QJsonDocument(QJsonObject{{"items", QJsonArray{json}}}).toJson(),
                                            "application/json"});
        QVERIFY(harness.make().start(nullptr));
        harness.updater().checkForUpdates();
        QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("error"), processWait);
        QCOMPARE(harness.driver.error->code, UpdateErrorCode::feedFailed);
        QCOMPARE(harness.driver.count("notFound") + harness.driver.count("found"), 0);
    }

    // A full disk is its own error, not a failed verification: found before
    // the download, before unpacking, and when the disk fills meanwhile.
    void fullDiskIsReportedAsSuch_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("no room for the download") << "download";
        QTest::newRow("no room for the release") << "release";
        QTest::newRow("disk fills while unpacking") << "unpacking";
    }
    void fullDiskIsReportedAsSuch() {
        QFETCH(QString, when);
        QTemporaryDir mountPoint;
        // Skipped unless the test runs as root and a 12 MB tmpfs can be mounted on the temporary
        // folder.
        if (::geteuid() != 0 || QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=12m,mode=0755",
                                                            "tmpfs", mountPoint.path()}) != 0) {
            QSKIP("mounting a small tmpfs needs root");
        }
        // Lazy unmount on every way out, QSKIP included, so the mount does not outlive the test.
        const auto unmount = qScopeGuard([&mountPoint] {
            QProcess::execute("umount", {"-l", mountPoint.path()});
        });
        {
            // The whole fixture lives inside the 12 MB mount.
            UpdaterHarness harness(mountPoint.filePath("fixture-XXXXXX"));
            UpdateItem item;
            UpdaterSetup setup = harness.setup();
            if (when == "download") {
                item = harness.publish("2.0", "20");
                // Announces 64 << 20 = 67108864 bytes, far more than the 12 MB disk holds, so the
                // refusal comes before any download starts.
                item.length = 64 << 20;
            } else {
                const QString folder = harness.fixture.base() + "/large";
                harness.fixture.writeRelease(folder, "2.0", "20");
                // 24 MB of zeros pack into a few kilobytes.
                if (when == "release") {
                    QFile zeros(folder + "/share/loomia/zeros");
                    QVERIFY(zeros.open(QIODevice::WriteOnly));
                    // A 24 << 20 = 25165824-byte file. The archive stays small, but unpacking it
                    // needs more than the 12 MB disk.
                    QVERIFY(zeros.resize(24 << 20));
                }
                const QByteArray archive = harness.fixture.pack(folder);
                // The source folder is removed, so only the archive uses space on the small disk.
                QDir(folder).removeRecursively();
                harness.server.serve("/large.tar.xz", {archive});
                item = harness.fixture.item("2.0", "20", harness.server.url("/large.tar.xz"), archive);
                if (when == "unpacking") {
                    // The disk fills up the moment unpacking starts.
                    const QString tool = harness.fixture.base() + "/fills-then-bsdtar";
                    // When its arguments contain -x, the script first writes 64000000 zero bytes
                    // to a filler file, filling the disk and hiding the write error, and then
                    // hands over to bsdtar.
                    loomia::test::writeAll(tool, "#!/bin/sh\ncase \" $* \" in *\" -x \"*) head -c 64000000 "
                                                 "/dev/zero > '" +
                                                     harness.fixture.base().toUtf8() +
                                                     "/filler' 2>/dev/null;; esac\nexec bsdtar \"$@\"\n");
                    QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner);
                    // Only the unpacking row replaces the unpack tool.
                    setup.unpackTool = tool;
                }
            }
            harness.serveFeed({item});
            QVERIFY(harness.make(setup).start(nullptr));
            downloadThroughUser(harness);
            QTRY_COMPARE_WITH_TIMEOUT(harness.driver.events.last(), QString("error"), processWait);
            // Every row must end as notEnoughSpace. The description is printed when it does not.
            QVERIFY2(harness.driver.error->code == UpdateErrorCode::notEnoughSpace,
                     qPrintable(harness.driver.error->description()));
            // Only the "download" row is refused before the download starts; the other two get as
            // far as downloading.
            QCOMPARE(harness.driver.count("downloadStarted"), when == "download" ? 0 : 1);
            QVERIFY(harness.fixture.stagingFolders().isEmpty());
            QCOMPARE(harness.fixture.installedVersion(), QString("1.0"));
        }
    }

    // Loomia's hold on the staging folder passes to the helper it starts, so
    // a launch meanwhile leaves the update alone.
    void helperHoldsTheStagingFolderFromTheStart() {
        UpdaterHarness harness;
        harness.serveFeed({harness.publish("2.0", "20")});
        QVERIFY(harness.make().start(nullptr));
        harness.quitEndsStandIn = false;
        harness.driver.answerReady = UpdateChoice::install;
        downloadThroughUser(harness);
        QTRY_COMPARE_WITH_TIMEOUT(harness.quitRequests, 1, processWait);
        // With the updater gone, only the helper still holds the staging folder.
        harness.dropUpdater();
        // A launch in between: no acknowledgement happens, and the staging folder survives because
        // it is held.
        QVERIFY(!acknowledgeInstalledUpdate(QDir(harness.fixture.root()).canonicalPath().toStdString()));
        QCOMPARE(harness.fixture.stagingFolders().size(), 1);
        harness.endStandIn();
        QTRY_COMPARE_WITH_TIMEOUT(harness.fixture.launches(), QStringList{"2.0 acknowledged"}, processWait);
        QTRY_VERIFY_WITH_TIMEOUT(harness.fixture.stagingFolders().isEmpty(), processWait);
    }

    void acknowledgementOnlyRemovesAStagingFolder() {
        loomia::test::InstallFixture fixture;
        const QString outside = fixture.parent() + "/keep-me";
        QDir().mkpath(outside);
        // The installed marker names a folder that is not a staging folder.
        loomia::test::writeAll(QString::fromStdString(installedMarker(fixture.root().toStdString()).string()),
                               outside.toUtf8());
        // The marker is found and removed, so the call returns true, but the folder it names is
        // kept.
        QVERIFY(acknowledgeInstalledUpdate(fixture.root().toStdString()));
        QVERIFY(QFileInfo(outside).isDir());
        QVERIFY(!fixture.markerPresent());
        // With the marker gone, a second acknowledgement returns false.
        QVERIFY(!acknowledgeInstalledUpdate(fixture.root().toStdString()));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(UpdaterFlowTest)
#include "UpdaterFlowTest.moc"
