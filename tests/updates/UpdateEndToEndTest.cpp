// The update path end to end, as the README describes it and a person
// walks it: a real self-contained install (`cmake --install`, the real
// resource folder with its system tool links, the helper, the mark and the
// manifest), newer releases made with loomia-update-sign, feed and archives
// served on 127.0.0.1, and the installed program on a private X server,
// driven through its own buttons over the accessibility bus.  The updater
// must wait for the about page; a release packed in another folder installs,
// the new build runs from the same path, and the launcher and the desktop
// data the user generated follow it; a wrong signature, a changed byte, an
// older release offered as newer and releases that could never acknowledge
// change nothing; a release that exits at once is rolled back to an
// identical folder.

#include "InstalledLoomia.h"

#include "updates/framework/ReleaseManifest.h"
#include "updates/framework/ReleaseUnpacker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using loomia::test::InstalledLoomia;
using loomia::test::readFile;
using loomia::test::runProgram;
using loomia::test::writeFile;

namespace {

constexpr int stepWait = InstalledLoomia::stepWait;
constexpr QLatin1String aboutEntry("Info");
const QString launcherPath = QStringLiteral("/share/applications/app.vantly.loomia.desktop");

} // namespace

class UpdateEndToEndTest : public QObject {
    Q_OBJECT

    InstalledLoomia loomia_;
    QElapsedTimer clock_;
    QByteArray launcher_;                   // the install's launcher, as the install step wrote it
    InstalledLoomia::Release newer_;        // build 2, packed from an install in another folder
    InstalledLoomia::Release exits_;        // build 3, exits at once
    InstalledLoomia::Release later_;        // build 4
    InstalledLoomia::Release installed_;    // build 1, the install itself
    InstalledLoomia::Release foreign_;      // build 3, signed with another key
    InstalledLoomia::Release crashes_;      // build 6, crashes while it maps its window
    InstalledLoomia::Release plain_;        // build 8, a plain install without the self-contained mark
    InstalledLoomia::Release extraProgram_; // build 9, one more program in bin

    // What loomia-update-sign pack now refuses, packed the way an older
    // release tool would have (the same archive layout and manifest), and
    // signed: the updater must refuse it after unpacking too.
    InstalledLoomia::Release packedAnyway(const QString& name, const QString& folder, const QString& build) {
        InstalledLoomia::Release release{loomia_.work.filePath("served/" + name + ".tar.zst"), {}};
        QByteArray refusal;
        QProcess pack;
        pack.start(QStringLiteral(LOOMIA_UPDATE_SIGN), {"pack", folder, release.path + ".refused"});
        pack.waitForFinished(stepWait);
        if (pack.exitCode() == 0 || QFile::exists(release.path + ".refused")) {
            qWarning() << "loomia-update-sign pack accepted" << folder;
            return release;
        }
        qInfo().noquote() << "pack refuses" << name << ":" << pack.readAllStandardError().trimmed();
        const QString manifest = loomia_.work.filePath("manifests/" + name);
        writeFile(manifest + "/release.json", loomia::updates::ReleaseManifest{"1.0.0", build}.toJson());
        QByteArray json;
        if (runProgram("bsdtar", loomia::updates::releasePackArguments(folder, release.path, manifest)) ==
                0 &&
            runProgram(
                QStringLiteral(LOOMIA_UPDATE_SIGN),
                {"item", loomia_.key, release.path, "--url", loomia_.server.url("/" + name).toString()},
                &json) == 0) {
            release.item = QJsonDocument::fromJson(json).object();
            loomia_.server.serve("/" + name, {readFile(release.path)});
        }
        return release;
    }

private slots:
    void initTestCase() {
        clock_.start();
        if (const QString missing = loomia_.setUp(true); !missing.isEmpty()) {
            QSKIP(qPrintable(missing));
        }
        const QString prefix = loomia_.prefix;
        QVERIFY(QFileInfo(prefix + "/bin/loomia-update-helper").isExecutable());
        QVERIFY(QFileInfo(prefix + "/share/loomia/Resources/Tools/shared/zstd").isSymLink());
        launcher_ = readFile(prefix + launcherPath);
        QVERIFY(launcher_.contains("\nExec=" + prefix.toUtf8() + "/bin/loomia %F\n"));
        // What the README asks for after installing into a prefix of one's own.
        for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
            }
        }
        QCOMPARE(runProgram("update-mime-database", {prefix + "/share/mime"}), 0);
        QCOMPARE(runProgram("update-desktop-database", {prefix + "/share/applications"}), 0);

        // A release installed and packed elsewhere: its launcher names that folder.
        const QString elsewhere = loomia_.work.filePath("elsewhere/Loomia");
        QVERIFY(loomia_.installInto(elsewhere));
        const auto unchanged = [](const QString&) {};
        newer_ = loomia_.makeRelease("newer", "2", unchanged, loomia_.key, elsewhere);
        exits_ = loomia_.makeRelease(
            "exits", "3", [](const QString& copy) { writeFile(copy + "/bin/loomia", "#!/bin/sh\nexit 3\n"); },
            loomia_.key);
        later_ = loomia_.makeRelease("later", "4", unchanged, loomia_.key);
        installed_ = loomia_.makeRelease("installed", QString(), unchanged, loomia_.key);
        foreign_ = loomia_.makeRelease("foreign", "3", unchanged, loomia_.otherKey);
        crashes_ = loomia_.makeRelease(
            "crashes", "6",
            [](const QString& copy) { writeFile(copy + "/share/loomia/crash-on-window", ""); }, loomia_.key);
        const QString plainInstall = loomia_.work.filePath("plain/Loomia");
        QVERIFY(loomia_.installInto(plainInstall, false));
        plain_ = packedAnyway("plain", plainInstall, "8");
        const QString extraInstall = loomia_.work.filePath("copies/extra");
        QCOMPARE(runProgram("cp", {"-a", prefix, extraInstall}), 0);
        QVERIFY(QFile::copy("/usr/bin/true", extraInstall + "/bin/extra"));
        extraProgram_ = packedAnyway("extra", extraInstall, "9");
        for (const auto* release :
             {&newer_, &exits_, &later_, &installed_, &foreign_, &plain_, &extraProgram_}) {
            QVERIFY2(!release->item.isEmpty(), qPrintable(release->path));
        }
        QCOMPARE(installed_.item.value("build").toString(), QString("1"));
        qInfo("install and seven releases made in %lld ms", clock_.elapsed());
    }

    // A scheduled check is due, yet nothing asks the feed before the about
    // page is shown; then the check runs.
    void updaterWaitsForTheAboutPage() {
        const qint64 pid = loomia_.startLoomia();
        QVERIFY(pid > 0);
        QCOMPARE(loomia_.shownLoomia(), pid);
        QTest::qWait(1500);
        QVERIFY(loomia_.server.requests().isEmpty());
        QVERIFY(loomia_.pressWhenShown(pid, aboutEntry));
        QTRY_COMPARE_WITH_TIMEOUT(loomia_.server.requests(), QStringList{"/feed.json"}, stepWait);
    }

    void installsAndRelaunches() {
        const qint64 pid = loomia_.shownLoomia();
        QVERIFY(pid > 0);
        loomia_.offer(newer_.item);
        loomia_.checkAndInstall(pid);
        loomia_.installAndRelaunch(pid);
        // The new build runs from the same path and has acknowledged.
        const qint64 relaunched = loomia_.shownLoomia();
        QVERIFY(relaunched > 0 && relaunched != pid);
        QTRY_VERIFY_WITH_TIMEOUT(loomia_.stagingFolders().isEmpty(), stepWait);
        QVERIFY(!QFile::exists(loomia_.prefix + "/.loomia-update-installed"));
        QCOMPARE(QDir(loomia_.apps).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Loomia"});
        QVERIFY(loomia_.pressWhenShown(relaunched, aboutEntry));
        QVERIFY(loomia_.waitForText(relaunched, "Installiert: Version 1.0.0 · Build 2"));
        QVERIFY(loomia_.helpers().isEmpty());
        // The release was packed in another folder: its launcher names this
        // one, as the install step writes it, and the MIME data the user
        // generated is there for the new release too.
        QCOMPARE(readFile(loomia_.prefix + launcherPath), launcher_);
        QVERIFY(QFileInfo(loomia_.prefix + "/share/mime/mime.cache").size() > 0);
        QVERIFY(readFile(loomia_.prefix + "/share/mime/application/x-wpress.xml").contains("x-wpress"));
        const QByteArray cache = readFile(loomia_.prefix + "/share/applications/mimeinfo.cache");
        QVERIFY(cache.contains("application/x-7z-compressed=app.vantly.loomia.desktop;"));
    }

    void refusedReleasesChangeNothing_data() {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("wrong signature") << "signature";
        QTest::newRow("changed byte") << "byte";
        QTest::newRow("older release offered as newer") << "downgrade";
        QTest::newRow("plain install, never self-contained") << "plain";
        QTest::newRow("another program in bin") << "extra";
        QTest::newRow("install folder in a folder others can write") << "shared";
    }
    void refusedReleasesChangeNothing() {
        QFETCH(QString, refusal);
        const qint64 pid = loomia_.shownLoomia();
        QVERIFY(pid > 0);
        const QString before = loomia_.snapshot("before");
        QJsonObject item = later_.item;
        if (refusal == "signature") {
            item.insert("signature", foreign_.item.value("signature"));
        } else if (refusal == "byte") {
            QByteArray changed = readFile(later_.path);
            changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x01);
            loomia_.server.serve("/changed", {changed});
            item.insert("url", loomia_.server.url("/changed").toString());
        } else if (refusal == "downgrade") {
            // The signed build 1, offered as build 99.
            item = installed_.item;
            item.insert("build", "99");
            item.insert("critical", true);
        } else if (refusal == "shared") {
            // Like /tmp: every user may write there (the sticky bit keeps
            // them off each other's entries), so nothing is staged there.
            QVERIFY(::chmod(QFile::encodeName(loomia_.apps).constData(), 01777) == 0);
        } else {
            // Signed and newer, but it could never run as this install
            // folder, so it would never acknowledge.
            item = refusal == "plain" ? plain_.item : extraProgram_.item;
        }
        loomia_.offer(item);
        loomia_.checkAndInstall(pid);
        QVERIFY(
            loomia_.waitForText(pid, refusal == "shared" ? "auch andere Benutzer" : "nicht sicher geprüft"));
        QVERIFY(loomia_.pressWhenShown(pid, "OK"));
        QVERIFY(::chmod(QFile::encodeName(loomia_.apps).constData(), 0755) == 0);
        QVERIFY(loomia_.sameTree(before, loomia_.prefix));
        QTRY_VERIFY_WITH_TIMEOUT(loomia_.stagingFolders().isEmpty(), stepWait);
        QCOMPARE(loomia_.runningLoomias(), QList<qint64>{pid});
    }

    void releaseThatExitsAtOnceIsRolledBack() {
        const qint64 pid = loomia_.shownLoomia();
        QVERIFY(pid > 0);
        const QString before = loomia_.snapshot("before");
        loomia_.offer(exits_.item);
        loomia_.checkAndInstall(pid);
        loomia_.installAndRelaunch(pid);
        // The old build comes back, in a folder identical to the one before.
        QVERIFY(loomia_.shownLoomia() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(loomia_.stagingFolders().isEmpty(), stepWait);
        QTRY_VERIFY_WITH_TIMEOUT(loomia_.helpers().isEmpty(), stepWait);
        QVERIFY(loomia_.sameTree(before, loomia_.prefix));
    }

    void cleanupTestCase() { qInfo("the whole path took %lld ms", clock_.elapsed()); }
};

QTEST_GUILESS_MAIN(UpdateEndToEndTest)
#include "UpdateEndToEndTest.moc"
