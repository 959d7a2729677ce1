// The update path end to end, as the README describes it and a person
// walks it: a real self-contained install (`cmake --install`, the real
// resource folder with its system tool links, the helper, the mark and the
// manifest), newer releases made from copies of it with loomia-update-sign,
// feed and archives served on 127.0.0.1, and the installed program on a
// private X server, driven through its own buttons over the accessibility
// bus.  The updater must wait for the about page; a release installs and the
// new build runs from the same path; a wrong signature, a changed byte and
// an older release offered as newer change nothing; a release that exits at
// once is rolled back to an identical folder; a Loomia ended while the
// update is ready, and a helper ended between its renames, leave nothing
// the next launch does not clear up.

#include "AccessibleDesktop.h"
#include "LocalHttpServer.h"
#include "support/PrivateXServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

using loomia::test::AccessibleDesktop;
using loomia::test::LocalHttpServer;
using loomia::test::PrivateXServer;

// Generous: real programs start, pack, download and unpack ~90 MB.
constexpr int stepWait = 60000;
// The sidebar's about entry as screen readers announce it (the German interface).
constexpr QLatin1String aboutEntry("Info");
constexpr const char* checkButton = "Nach Updates suchen …";

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Runs a program to its end; its output goes to the test's log when it fails.
int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(stepWait)) {
        process.kill();
        process.waitForFinished();
        qWarning() << program << arguments << "did not finish";
        return -1;
    }
    const QByteArray out = process.readAllStandardOutput();
    if (output != nullptr) {
        *output = out;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(' ') << "\n"
                             << out << process.readAllStandardError();
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The processes whose program is `program` (zombies have none).
QList<qint64> runningFrom(const QString& program) {
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number &&
            QFile::symLinkTarget(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")) == program) {
            found.append(pid);
        }
    }
    return found;
}

// Processes whose command line mentions `text` (the helper runs from a
// folder that is renamed under it, so its program path moves).
QList<qint64> runningWith(const QByteArray& text) {
    QList<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && pid != QCoreApplication::applicationPid() &&
            readFile(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline")).contains(text)) {
            found.append(pid);
        }
    }
    return found;
}

} // namespace

class UpdateEndToEndTest : public QObject {
    Q_OBJECT

    // A release archive and its feed item, as the release tool made them.
    struct Release {
        QString path;
        QJsonObject item;
    };

    QTemporaryDir work_;
    std::unique_ptr<PrivateXServer> display_;
    std::unique_ptr<AccessibleDesktop> desktop_;
    LocalHttpServer server_;
    QString apps_;
    QString prefix_;
    QString program_;
    QString key_;
    QElapsedTimer clock_;
    Release newer_;     // build 2, from a copy
    Release exits_;     // build 3, exits at once
    Release later_;     // build 4, from a copy
    Release installed_; // build 1, the install itself
    Release foreign_;   // build 3, signed with another key

    QString sign() const { return QStringLiteral(LOOMIA_UPDATE_SIGN); }

    // Packs a copy of the install (changed by `change`) as a release of this
    // build and makes its feed item with `key`.
    Release makeRelease(const QString& name, const QString& build,
                        const std::function<void(const QString&)>& change, const QString& key) {
        const QString copy = work_.filePath(QStringLiteral("copies/") + name);
        QDir().mkpath(work_.filePath(QStringLiteral("copies")));
        Release release{work_.filePath(QStringLiteral("served/") + name + QStringLiteral(".tar.zst")), {}};
        QDir().mkpath(work_.filePath(QStringLiteral("served")));
        if (run(QStringLiteral("cp"), {QStringLiteral("-a"), prefix_, copy}) != 0) {
            return release;
        }
        change(copy);
        QStringList pack = {QStringLiteral("pack"), copy, release.path};
        if (!build.isEmpty()) {
            pack << QStringLiteral("--version") << QStringLiteral("1.0.0") << QStringLiteral("--build")
                 << build;
        }
        QByteArray json;
        if (run(sign(), pack) == 0 && run(sign(),
                                          {QStringLiteral("item"), key, release.path, QStringLiteral("--url"),
                                           server_.url(QStringLiteral("/") + name).toString()},
                                          &json) == 0) {
            release.item = QJsonDocument::fromJson(json).object();
            server_.serve(QStringLiteral("/") + name, {readFile(release.path)});
        }
        QDir(copy).removeRecursively();
        return release;
    }

    void offer(const QJsonObject& item) {
        server_.serve(QStringLiteral("/feed.json"),
                      {QJsonDocument(QJsonObject{{QStringLiteral("items"), QJsonArray{item}}}).toJson(),
                       "application/json"});
    }

    QStringList stagingFolders() const {
        return QDir(apps_).entryList({QStringLiteral(".loomia-update-*")}, QDir::AllEntries | QDir::Hidden);
    }

    // Update helpers working beside this test's install folder.
    QList<qint64> helpers() const {
        return runningWith(QByteArray("--staging", 10) + apps_.toUtf8() + "/.loomia-update-");
    }

    bool sameTree(const QString& left, const QString& right) {
        return run(QStringLiteral("diff"),
                   {QStringLiteral("-r"), QStringLiteral("--no-dereference"), left, right}) == 0;
    }

    // Starts the installed program (as the desktop would) and waits for its window.
    qint64 startLoomia(const QStringList& environment = {}) {
        QProcess process;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const QString& entry : environment) {
            variables.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        }
        process.setProcessEnvironment(variables);
        process.setProgram(program_);
        process.setStandardOutputFile(work_.filePath(QStringLiteral("loomia.log")), QIODevice::Append);
        process.setStandardErrorFile(work_.filePath(QStringLiteral("loomia.log")), QIODevice::Append);
        qint64 pid = 0;
        if (!process.startDetached(&pid)) {
            return 0;
        }
        return pid;
    }

    // The one Loomia running from the install folder, once its window shows.
    qint64 shownLoomia() {
        qint64 pid = 0;
        const QDeadlineTimer deadline(stepWait);
        while (!deadline.hasExpired()) {
            const QList<qint64> running = runningFrom(program_);
            if (running.size() == 1 && desktop_->shows(running.front(), aboutEntry)) {
                pid = running.front();
                break;
            }
            QTest::qWait(100);
        }
        return pid;
    }

    bool pressWhenShown(qint64 pid, const QString& name) {
        const QDeadlineTimer deadline(stepWait);
        while (!deadline.hasExpired()) {
            if (desktop_->press(pid, name)) {
                return true;
            }
            QTest::qWait(100);
        }
        qWarning().noquote() << "no" << name << "among"
                             << desktop_->shownNames(pid).join(QStringLiteral(" | "));
        return false;
    }

    bool waitForText(qint64 pid, const QString& text) {
        const QDeadlineTimer deadline(stepWait);
        while (!deadline.hasExpired()) {
            if (desktop_->shows(pid, text)) {
                return true;
            }
            QTest::qWait(100);
        }
        qWarning().noquote() << "no" << text << "among"
                             << desktop_->shownNames(pid).join(QStringLiteral(" | "));
        return false;
    }

    // The about page's check, and "Installieren" on the offer.
    void checkAndInstall(qint64 pid) {
        QVERIFY(pressWhenShown(pid, aboutEntry));
        QVERIFY(pressWhenShown(pid, QString::fromUtf8(checkButton)));
        QVERIFY(pressWhenShown(pid, QStringLiteral("Installieren")));
    }

    // "Installieren und neu starten": Loomia must quit, whatever its windows say.
    void installAndRelaunch(qint64 pid) {
        QVERIFY(pressWhenShown(pid, QStringLiteral("Installieren und neu starten")));
        QElapsedTimer quitting;
        quitting.start();
        QTRY_VERIFY_WITH_TIMEOUT(!runningFrom(program_).contains(pid) && ::kill(pid_t(pid), 0) != 0, 20000);
        qInfo("Loomia quit %lld ms after \"Installieren und neu starten\"", quitting.elapsed());
    }

    void endLoomia() {
        for (const qint64 pid : runningFrom(program_)) {
            ::kill(pid_t(pid), SIGKILL);
        }
        QTRY_VERIFY_WITH_TIMEOUT(runningFrom(program_).isEmpty(), stepWait);
    }

private slots:
    void initTestCase() {
        clock_.start();
        for (const char* tool : {"Xvfb", "dbus-daemon", "bsdtar", "diff"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
            }
        }
        QVERIFY(work_.isValid());
        display_ = std::make_unique<PrivateXServer>();
        if (display_->display().empty()) {
            QSKIP("Xvfb did not start");
        }
        desktop_ = std::make_unique<AccessibleDesktop>(QString::fromStdString(display_->display()));
        if (!desktop_->ready()) {
            QSKIP("no accessibility bus (at-spi2-core)");
        }

        // A private desktop session for every program started from here.
        const QString home = work_.filePath(QStringLiteral("home"));
        const QStringList session = {
            QStringLiteral("HOME=") + home,
            QStringLiteral("XDG_CONFIG_HOME=") + work_.filePath(QStringLiteral("config")),
            QStringLiteral("XDG_DATA_HOME=") + work_.filePath(QStringLiteral("data")),
            QStringLiteral("XDG_CACHE_HOME=") + work_.filePath(QStringLiteral("cache")),
            QStringLiteral("XDG_RUNTIME_DIR=") + work_.filePath(QStringLiteral("run")),
            QStringLiteral("TMPDIR=") + work_.filePath(QStringLiteral("tmp")),
            QStringLiteral("DISPLAY=") + QString::fromStdString(display_->display()),
            QStringLiteral("QT_QPA_PLATFORM=xcb")};
        for (const QString& entry : session + desktop_->environment()) {
            qputenv(entry.section(QLatin1Char('='), 0, 0).toUtf8(),
                    entry.section(QLatin1Char('='), 1).toUtf8());
        }
        for (const char* folder : {"home", "config/Loomia", "data", "cache", "tmp"}) {
            QDir().mkpath(work_.filePath(QString::fromLatin1(folder)));
        }
        QDir().mkdir(work_.filePath(QStringLiteral("run")));
        QFile::setPermissions(work_.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Automatic checks on and due at once: only the about page may start them.
        writeFile(work_.filePath(QStringLiteral("config/Loomia/Loomia.conf")),
                  "[General]\nshowMenuBar=false\nupdateAutomaticChecks=true\nupdateLastCheck=0\n"
                  "updateLaunchCount=3\n");

        // The install, as the README has it, with a feed on 127.0.0.1.
        apps_ = work_.filePath(QStringLiteral("apps"));
        prefix_ = apps_ + QStringLiteral("/Loomia");
        program_ = prefix_ + QStringLiteral("/bin/loomia");
        const QString cmake = QStringLiteral(LOOMIA_CMAKE);
        const QString build = QStringLiteral(LOOMIA_BUILD_DIR);
        QCOMPARE(run(cmake, {QStringLiteral("--install"), build, QStringLiteral("--prefix"), prefix_}), 0);
        QCOMPARE(run(cmake, {QStringLiteral("--install"), build, QStringLiteral("--prefix"), prefix_,
                             QStringLiteral("--component"), QStringLiteral("self-contained")}),
                 0);
        QVERIFY(QFileInfo(prefix_ + QStringLiteral("/bin/loomia-update-helper")).isExecutable());
        QVERIFY(QFileInfo(prefix_ + QStringLiteral("/share/loomia/Resources/Tools/shared/zstd")).isSymLink());
        key_ = work_.filePath(QStringLiteral("release-key"));
        QByteArray publicKey;
        QCOMPARE(run(sign(), {QStringLiteral("keygen"), key_}, &publicKey), 0);
        const QString otherKey = work_.filePath(QStringLiteral("other-key"));
        QCOMPARE(run(sign(), {QStringLiteral("keygen"), otherKey}), 0);
        writeFile(
            prefix_ + QStringLiteral("/share/loomia/updates.json"),
            QJsonDocument(
                QJsonObject{{QStringLiteral("feed"), server_.url(QStringLiteral("/feed.json")).toString()},
                            {QStringLiteral("publicKey"), QString::fromLatin1(publicKey.trimmed())}})
                .toJson());

        const auto unchanged = [](const QString&) {};
        newer_ = makeRelease(QStringLiteral("newer"), QStringLiteral("2"), unchanged, key_);
        exits_ = makeRelease(
            QStringLiteral("exits"), QStringLiteral("3"),
            [](const QString& copy) {
                writeFile(copy + QStringLiteral("/bin/loomia"), "#!/bin/sh\nexit 3\n");
            },
            key_);
        later_ = makeRelease(QStringLiteral("later"), QStringLiteral("4"), unchanged, key_);
        installed_ = makeRelease(QStringLiteral("installed"), QString(), unchanged, key_);
        foreign_ = makeRelease(QStringLiteral("foreign"), QStringLiteral("3"), unchanged, otherKey);
        for (const Release* release : {&newer_, &exits_, &later_, &installed_, &foreign_}) {
            QVERIFY2(!release->item.isEmpty(), qPrintable(release->path));
        }
        QCOMPARE(installed_.item.value(QStringLiteral("build")).toString(), QStringLiteral("1"));
        server_.serve(QStringLiteral("/feed.json"), {R"({"items": []})", "application/json"});
        qInfo("install and five releases made in %lld ms", clock_.elapsed());
    }

    // A scheduled check is due, yet nothing asks the feed before the about
    // page is shown; then the check runs.
    void updaterWaitsForTheAboutPage() {
        const qint64 pid = startLoomia();
        QVERIFY(pid > 0);
        QCOMPARE(shownLoomia(), pid);
        QTest::qWait(1500);
        QVERIFY(server_.requests().isEmpty());
        QVERIFY(pressWhenShown(pid, aboutEntry));
        QTRY_COMPARE_WITH_TIMEOUT(server_.requests(), QStringList{"/feed.json"}, stepWait);
    }

    void installsAndRelaunches() {
        const qint64 pid = shownLoomia();
        QVERIFY(pid > 0);
        offer(newer_.item);
        checkAndInstall(pid);
        installAndRelaunch(pid);
        // The new build runs from the same path and has acknowledged.
        const qint64 relaunched = shownLoomia();
        QVERIFY(relaunched > 0 && relaunched != pid);
        QTRY_VERIFY_WITH_TIMEOUT(stagingFolders().isEmpty(), stepWait);
        QVERIFY(!QFile::exists(prefix_ + QStringLiteral("/.loomia-update-installed")));
        QCOMPARE(QDir(apps_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"Loomia"});
        QVERIFY(pressWhenShown(relaunched, aboutEntry));
        QVERIFY(waitForText(relaunched, QStringLiteral("Installiert: Version 1.0.0 · Build 2")));
        QVERIFY(helpers().isEmpty());
    }

    void refusedReleasesChangeNothing_data() {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("wrong signature") << "signature";
        QTest::newRow("changed byte") << "byte";
        QTest::newRow("older release offered as newer") << "downgrade";
    }
    void refusedReleasesChangeNothing() {
        QFETCH(QString, refusal);
        const qint64 pid = shownLoomia();
        QVERIFY(pid > 0);
        const QString before = work_.filePath(QStringLiteral("before"));
        QDir(before).removeRecursively();
        QCOMPARE(run(QStringLiteral("cp"), {QStringLiteral("-a"), prefix_, before}), 0);
        QJsonObject item = later_.item;
        if (refusal == QLatin1String("signature")) {
            item.insert(QStringLiteral("signature"), foreign_.item.value(QStringLiteral("signature")));
        } else if (refusal == QLatin1String("byte")) {
            QByteArray changed = readFile(later_.path);
            changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x01);
            server_.serve(QStringLiteral("/changed"), {changed});
            item.insert(QStringLiteral("url"), server_.url(QStringLiteral("/changed")).toString());
        } else {
            // The signed build 1, offered as build 99.
            item = installed_.item;
            item.insert(QStringLiteral("build"), QStringLiteral("99"));
            item.insert(QStringLiteral("critical"), true);
        }
        offer(item);
        checkAndInstall(pid);
        QVERIFY(waitForText(pid, QStringLiteral("nicht sicher geprüft")));
        QVERIFY(pressWhenShown(pid, QStringLiteral("OK")));
        QVERIFY(sameTree(before, prefix_));
        QTRY_VERIFY_WITH_TIMEOUT(stagingFolders().isEmpty(), stepWait);
        QCOMPARE(runningFrom(program_), QList<qint64>{pid});
        QDir(before).removeRecursively();
    }

    void releaseThatExitsAtOnceIsRolledBack() {
        const qint64 pid = shownLoomia();
        QVERIFY(pid > 0);
        const QString before = work_.filePath(QStringLiteral("before"));
        QCOMPARE(run(QStringLiteral("cp"), {QStringLiteral("-a"), prefix_, before}), 0);
        offer(exits_.item);
        checkAndInstall(pid);
        installAndRelaunch(pid);
        // The old build comes back, in a folder identical to the one before.
        const qint64 back = shownLoomia();
        QVERIFY(back > 0);
        QTRY_VERIFY_WITH_TIMEOUT(stagingFolders().isEmpty(), stepWait);
        QTRY_VERIFY_WITH_TIMEOUT(helpers().isEmpty(), stepWait);
        QVERIFY(sameTree(before, prefix_));
        QDir(before).removeRecursively();
    }

    // Ended while "Bereit zur Installation" is shown: the next start removes
    // the staging folder with the unpacked release.
    void loomiaEndedWhileReadyLeavesNothing() {
        const qint64 pid = shownLoomia();
        QVERIFY(pid > 0);
        offer(later_.item);
        checkAndInstall(pid);
        QVERIFY(waitForText(pid, QStringLiteral("Installieren und neu starten")));
        QCOMPARE(stagingFolders().size(), 1);
        endLoomia();
        QCOMPARE(stagingFolders().size(), 1);
        QVERIFY(startLoomia() > 0);
        QVERIFY(shownLoomia() > 0);
        QVERIFY(stagingFolders().isEmpty());
    }

    // The helper ended after its exchange, before it relaunched: the
    // install folder already holds the new release, and its next launch
    // acknowledges it and removes the old one.
    void helperKilledBetweenTheRenames() {
        endLoomia();
        const qint64 pid = startLoomia({QStringLiteral("LOOMIA_UPDATE_HELPER_KILLED_AT=swap")});
        QCOMPARE(shownLoomia(), pid);
        offer(later_.item);
        checkAndInstall(pid);
        installAndRelaunch(pid);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(prefix_ + QStringLiteral("/.loomia-update-installed")),
                                 stepWait);
        QTRY_VERIFY_WITH_TIMEOUT(helpers().isEmpty(), stepWait);
        QVERIFY(runningFrom(program_).isEmpty());
        QVERIFY(QFileInfo(program_).isExecutable());
        QCOMPARE(stagingFolders().size(), 1);

        const qint64 next = startLoomia();
        QCOMPARE(shownLoomia(), next);
        QVERIFY(stagingFolders().isEmpty());
        QVERIFY(!QFile::exists(prefix_ + QStringLiteral("/.loomia-update-installed")));
        QVERIFY(pressWhenShown(next, aboutEntry));
        QVERIFY(waitForText(next, QStringLiteral("Installiert: Version 1.0.0 · Build 4")));
    }

    void cleanupTestCase() {
        if (!program_.isEmpty()) {
            endLoomia();
        }
        qInfo("the whole path took %lld ms", clock_.elapsed());
    }
};

QTEST_GUILESS_MAIN(UpdateEndToEndTest)
#include "UpdateEndToEndTest.moc"
