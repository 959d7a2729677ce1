// Updates of a real install (see InstalledLoomia) cut short: the helper
// killed while it rolls back a release that exits at once, or while it
// waits for a release that hangs, or right after its exchange: the old
// release comes back without the new one ever having to run.  A release
// that crashes while it builds its window is rolled back.  Loomia killed
// while it unpacks a release takes its unpacking tool with it, and ended
// while the update is ready, and the next start leaves nothing behind.

#include "InstalledLoomia.h"
#include "Processes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <csignal>

using loomia::test::InstalledLoomia;
using loomia::test::writeFile;

namespace {

constexpr int stepWait = InstalledLoomia::stepWait;

// Unpacking tools at work in a staging folder beside the install folder
// (with `extracting`, only bsdtar -x).
QList<qint64> unpackingTools(const QString& apps, bool extracting = false) {
    QList<qint64> found;
    for (const qint64 pid : loomia::test::processesWith(apps.toUtf8() + "/.loomia-update-")) {
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!extracting ||
            (command.open(QIODevice::ReadOnly) && command.readAll().contains(QByteArray("\0-x\0", 4)))) {
            found.append(pid);
        }
    }
    return found;
}

// The release that hangs: its program sleeps.
QList<qint64> hangingReleases() {
    return loomia::test::processesWith(QByteArray("sleep\0"
                                                  "3600",
                                                  10));
}

} // namespace

class UpdateInterruptionTest : public QObject {
    Q_OBJECT

    InstalledLoomia loomia_;
    QElapsedTimer clock_;
    InstalledLoomia::Release exits_;   // build 3, exits at once
    InstalledLoomia::Release hangs_;   // build 5, never gets anywhere
    InstalledLoomia::Release later_;   // build 4
    InstalledLoomia::Release many_;    // build 7, 60,000 more files
    InstalledLoomia::Release crashes_; // build 6, crashes while it maps its window

private slots:
    void initTestCase() {
        clock_.start();
        if (const QString missing = loomia_.setUp(true); !missing.isEmpty()) {
            QSKIP(qPrintable(missing));
        }
        exits_ = loomia_.makeRelease(
            "exits", "3", [](const QString& copy) { writeFile(copy + "/bin/loomia", "#!/bin/sh\nexit 3\n"); },
            loomia_.key);
        hangs_ = loomia_.makeRelease(
            "hangs", "5",
            [](const QString& copy) { writeFile(copy + "/bin/loomia", "#!/bin/sh\nexec sleep 3600\n"); },
            loomia_.key);
        later_ = loomia_.makeRelease(
            "later", "4", [](const QString&) {}, loomia_.key);
        many_ = loomia_.makeRelease(
            "many", "7",
            [](const QString& copy) {
                for (int folder = 0; folder < 300; ++folder) {
                    const QString path = copy + QStringLiteral("/share/many/%1").arg(folder);
                    QDir().mkpath(path);
                    for (int file = 0; file < 200; ++file) {
                        QFile(path + QStringLiteral("/%1").arg(file)).open(QIODevice::WriteOnly);
                    }
                }
            },
            loomia_.key);
        crashes_ = loomia_.makeRelease(
            "crashes", "6",
            [](const QString& copy) { writeFile(copy + "/share/loomia/crash-on-window", ""); }, loomia_.key);
        for (const auto* release : {&exits_, &hangs_, &later_, &many_, &crashes_}) {
            QVERIFY2(!release->item.isEmpty(), qPrintable(release->path));
        }
        // Only the tests' own checks: a scheduled one would offer the
        // releases by itself whenever a killed Loomia lost its last check.
        writeFile(loomia_.work.filePath("config/Loomia/Loomia.conf"),
                  "[General]\nshowMenuBar=false\nupdateAutomaticChecks=false\nupdateLaunchCount=3\n");
        QVERIFY(loomia_.startLoomia() > 0);
        QVERIFY(loomia_.shownLoomia() > 0);
        qInfo("install and five releases made in %lld ms", clock_.elapsed());
    }

    // The helper is killed in the middle of a rollback: recovery must not
    // depend on the new release, which cannot run.
    void interruptedRollbackRestoresTheOldRelease_data() {
        QTest::addColumn<QString>("release");
        QTest::newRow("exits at once, helper killed while it rolls back") << "exits";
        QTest::newRow("hangs, helper killed while it waits (a logout)") << "hangs";
    }
    void interruptedRollbackRestoresTheOldRelease() {
        QFETCH(QString, release);
        const bool hangs = release == "hangs";
        const qint64 pid = loomia_.freshLoomia(
            hangs ? QStringList() : QStringList{QStringLiteral("LOOMIA_UPDATE_HELPER_KILLED_AT=rollback")});
        QVERIFY(pid > 0);
        const QString before = loomia_.snapshot("before");
        loomia_.offer(hangs ? hangs_.item : exits_.item);
        loomia_.checkAndInstall(pid);
        loomia_.installAndRelaunch(pid);
        if (hangs) {
            // The new release is in place and hangs; the helper waits for it.
            QTRY_VERIFY_WITH_TIMEOUT(!hangingReleases().isEmpty(), stepWait);
            qint64 helper = 0;
            QTRY_VERIFY_WITH_TIMEOUT((helper = loomia::test::updateHelperWorkingIn(loomia_.apps)) > 0,
                                     stepWait);
            QVERIFY(::kill(pid_t(helper), SIGKILL) == 0);
        }
        // The old build comes back, in a folder identical to the one before,
        // and nothing of the new release keeps running.
        QVERIFY(loomia_.shownLoomia() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(loomia_.stagingFolders().isEmpty(), stepWait);
        QTRY_VERIFY_WITH_TIMEOUT(loomia_.helpers().isEmpty(), stepWait);
        QVERIFY(loomia_.sameTree(before, loomia_.prefix));
        QVERIFY(!QFile::exists(loomia_.prefix + "/.loomia-update-installed.rollback"));
        QVERIFY(hangingReleases().isEmpty());
        // A start from now on starts the old release, and it is not offered as installed.
        QVERIFY(loomia_.freshLoomia() > 0);
    }

    // The helper ended right after its exchange, before it relaunched: the
    // new release never ran and never confirmed itself, so the old one goes
    // back at once.
    void helperKilledAfterTheExchangeRollsBack() {
        const qint64 pid = loomia_.freshLoomia({QStringLiteral("LOOMIA_UPDATE_HELPER_KILLED_AT=swap")});
        QVERIFY(pid > 0);
        const QString before = loomia_.snapshot("before");
        loomia_.offer(later_.item);
        loomia_.checkAndInstall(pid);
        loomia_.installAndRelaunch(pid);
        QVERIFY(loomia_.shownLoomia() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(loomia_.stagingFolders().isEmpty(), stepWait);
        QTRY_VERIFY_WITH_TIMEOUT(loomia_.helpers().isEmpty(), stepWait);
        QVERIFY(loomia_.sameTree(before, loomia_.prefix));
        QVERIFY(loomia_.freshLoomia() > 0);
    }

    // Killed while it unpacks a large release: its bsdtar goes with it, and
    // a start right away removes what was unpacked.
    void loomiaKilledWhileUnpackingLeavesNothing() {
        const qint64 pid = loomia_.shownLoomia();
        QVERIFY(pid > 0);
        loomia_.offer(many_.item);
        loomia_.checkAndInstall(pid);
        QTRY_VERIFY_WITH_TIMEOUT(!unpackingTools(loomia_.apps, true).isEmpty(), stepWait);
        QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
        QElapsedTimer gone;
        gone.start();
        QTRY_VERIFY_WITH_TIMEOUT(unpackingTools(loomia_.apps).isEmpty(), 5000);
        qInfo("the unpacking tool ended %lld ms after Loomia was killed", gone.elapsed());
        QCOMPARE(loomia_.stagingFolders().size(), 1);
        QVERIFY(loomia_.startLoomia() > 0);
        QVERIFY(loomia_.shownLoomia() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(loomia_.stagingFolders().isEmpty(), stepWait);
    }

    // The release dies while it maps its first window: it acknowledges only
    // once its window is up, so the helper rolls it back.
    void releaseThatCrashesBuildingItsWindowIsRolledBack() {
        const qint64 pid =
            loomia_.freshLoomia({QStringLiteral("LD_PRELOAD=") + QStringLiteral(LOOMIA_CRASH_ON_WINDOW)});
        QVERIFY(pid > 0);
        const QString before = loomia_.snapshot("before");
        loomia_.offer(crashes_.item);
        loomia_.checkAndInstall(pid);
        loomia_.installAndRelaunch(pid);
        QVERIFY(loomia_.shownLoomia() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(loomia_.stagingFolders().isEmpty(), stepWait);
        QTRY_VERIFY_WITH_TIMEOUT(loomia_.helpers().isEmpty(), stepWait);
        QVERIFY(loomia_.sameTree(before, loomia_.prefix));
        QVERIFY(!QFile::exists(loomia_.prefix + "/share/loomia/crash-on-window"));
        QVERIFY(loomia_.freshLoomia() > 0);
    }

    // Ended while "Bereit zur Installation" is shown: the next start removes
    // the staging folder with the unpacked release.
    void loomiaEndedWhileReadyLeavesNothing() {
        const qint64 pid = loomia_.shownLoomia();
        QVERIFY(pid > 0);
        loomia_.offer(later_.item);
        loomia_.checkAndInstall(pid);
        QVERIFY(loomia_.waitForText(pid, "Installieren und neu starten"));
        QCOMPARE(loomia_.stagingFolders().size(), 1);
        loomia_.endLoomia();
        QCOMPARE(loomia_.stagingFolders().size(), 1);
        QVERIFY(loomia_.startLoomia() > 0);
        QVERIFY(loomia_.shownLoomia() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(loomia_.stagingFolders().isEmpty(), stepWait);
    }

    void cleanupTestCase() { qInfo("the whole path took %lld ms", clock_.elapsed()); }
};

QTEST_GUILESS_MAIN(UpdateInterruptionTest)
#include "UpdateInterruptionTest.moc"
