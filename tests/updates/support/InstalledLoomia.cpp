/*
 * Drives a real installation of the built program from start to finish. setUp installs it with
 * cmake into a temporary work folder and points every later child process at private home, config,
 * data, cache, runtime and temporary folders. It also serves an empty feed and, when asked, starts
 * a private X server with an accessibility bus. makeRelease packs and signs changed copies with
 * the sign tool and serves them, and offer swaps the feed to a single item. The start, press and
 * wait helpers then poll the running program by accessible name, each giving up after stepWait
 * milliseconds.
 */
#include "InstalledLoomia.h"

#include "Processes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

namespace loomia::test {

namespace {

// The sidebar's about entry as screen readers announce it (the German interface).
constexpr QLatin1String aboutEntry("Info");
// A UTF-8 pointer rather than a QLatin1String, because the name ends in an ellipsis character
// outside Latin-1. It is converted with fromUtf8 where it is pressed.
constexpr const char* checkButton = "Nach Updates suchen …";

} // namespace

int runProgram(const QString& program, const QStringList& arguments, QByteArray* output) {
    QProcess process;
    process.start(program, arguments);
    // Waits stepWait (60000 ms). A program still running after that is killed and reaped, and -1
    // is returned without reading its output.
    if (!process.waitForFinished(InstalledLoomia::stepWait)) {
        process.kill();
        process.waitForFinished();
        qWarning() << program << arguments << "did not finish";
        return -1;
    }
    const QByteArray out = process.readAllStandardOutput();
    if (output != nullptr) {
        *output = out;
    }
    // A crash or a non-zero exit logs the command line, standard output and standard error. The
    // caller gets only the status.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(' ') << "\n"
                             << out << process.readAllStandardError();
    }
    // A crash counts as -1, so any caller that compares with 0 treats it as a failure.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // QVERIFY records the failure and returns from writeFile only; the calling test keeps running.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

InstalledLoomia::InstalledLoomia() = default;

InstalledLoomia::~InstalledLoomia() {
    // program is set only near the end of setUp, so if setUp stopped early there is nothing to
    // kill.
    if (!program.isEmpty()) {
        for (const qint64 pid : runningLoomias()) {
            ::kill(pid_t(pid), SIGKILL);
        }
    }
}

QString InstalledLoomia::setUp(bool desktop) {
    for (const char* tool : {"bsdtar", "diff"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
        }
    }
    if (!work.isValid()) {
        return QStringLiteral("no temporary folder");
    }
    QStringList session = {QStringLiteral("HOME=") + work.filePath(QStringLiteral("home")),
                           QStringLiteral("XDG_CONFIG_HOME=") + work.filePath(QStringLiteral("config")),
                           QStringLiteral("XDG_DATA_HOME=") + work.filePath(QStringLiteral("data")),
                           QStringLiteral("XDG_CACHE_HOME=") + work.filePath(QStringLiteral("cache")),
                           QStringLiteral("XDG_RUNTIME_DIR=") + work.filePath(QStringLiteral("run")),
                           QStringLiteral("TMPDIR=") + work.filePath(QStringLiteral("tmp"))};
    if (desktop) {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            return QStringLiteral("Xvfb or dbus-daemon is not installed");
        }
        display_ = std::make_unique<PrivateXServer>();
        // An empty display name means Xvfb did not come up.
        if (display_->display().empty()) {
            return QStringLiteral("Xvfb did not start");
        }
        desktop_ = std::make_unique<AccessibleDesktop>(QString::fromStdString(display_->display()));
        if (!desktop_->ready()) {
            return QStringLiteral("no accessibility bus (at-spi2-core)");
        }
        session << QStringLiteral("DISPLAY=") + QString::fromStdString(display_->display())
                << QStringLiteral("QT_QPA_PLATFORM=xcb") << desktop_->environment();
    }
    // A private desktop session for every program started from here.
    for (const QString& entry : std::as_const(session)) {
        // The entries are put into this process's own environment, so every child started later,
        // cmake and the sign tool included, inherits the private session. section splits at the
        // first '=', so a value may itself contain '='.
        qputenv(entry.section(QLatin1Char('='), 0, 0).toUtf8(), entry.section(QLatin1Char('='), 1).toUtf8());
    }
    for (const char* folder : {"home", "config/Loomia", "data", "cache", "tmp"}) {
        QDir().mkpath(work.filePath(QString::fromLatin1(folder)));
    }
    QDir().mkdir(work.filePath(QStringLiteral("run")));
    // The runtime folder is made owner-only, the mode the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(work.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Automatic checks on and due at once: only the about page may start them.
    writeFile(work.filePath(QStringLiteral("config/Loomia/Loomia.conf")),
              "[General]\nshowMenuBar=false\nupdateAutomaticChecks=true\nupdateLastCheck=0\n"
              "updateLaunchCount=3\n");

    key = work.filePath(QStringLiteral("release-key"));
    otherKey = work.filePath(QStringLiteral("other-key"));
    QByteArray publicKey;
    const QString sign = QStringLiteral(LOOMIA_UPDATE_SIGN);
    // Only the first key's public half, read from keygen's output, goes into updates.json. The
    // second key pair is made, but the install does not trust it.
    if (runProgram(sign, {QStringLiteral("keygen"), key}, &publicKey) != 0 ||
        runProgram(sign, {QStringLiteral("keygen"), otherKey}) != 0) {
        return QStringLiteral("keys");
    }
    // The install, as the README has it, with a feed on 127.0.0.1.
    writeFile(work.filePath(QStringLiteral("updates.json")),
              QJsonDocument(
                  QJsonObject{{QStringLiteral("feed"), server.url(QStringLiteral("/feed.json")).toString()},
                              {QStringLiteral("publicKey"), QString::fromLatin1(publicKey.trimmed())}})
                  .toJson());
    apps = work.filePath(QStringLiteral("apps"));
    prefix = apps + QStringLiteral("/Loomia");
    program = prefix + QStringLiteral("/bin/loomia");
    // An empty feed is served before installing, so a started program finds no update until offer
    // replaces the feed.
    server.serve(QStringLiteral("/feed.json"), {R"({"items": []})", "application/json"});
    return installInto(prefix) ? QString() : QStringLiteral("cmake --install failed");
}

bool InstalledLoomia::installInto(const QString& folder, bool selfContained) {
    const QString cmake = QStringLiteral(LOOMIA_CMAKE);
    const QString build = QStringLiteral(LOOMIA_BUILD_DIR);
    if (runProgram(cmake, {QStringLiteral("--install"), build, QStringLiteral("--prefix"), folder}) != 0) {
        return false;
    }
    if (!selfContained) {
        return true;
    }
    // The second run adds only the self-contained component on top of the default install into the
    // same prefix.
    if (runProgram(cmake, {QStringLiteral("--install"), build, QStringLiteral("--prefix"), folder,
                           QStringLiteral("--component"), QStringLiteral("self-contained")}) != 0) {
        return false;
    }
    return QFile::copy(work.filePath(QStringLiteral("updates.json")),
                       folder + QStringLiteral("/share/loomia/updates.json"));
}

InstalledLoomia::Release InstalledLoomia::makeRelease(const QString& name, const QString& build,
                                                      const std::function<void(const QString&)>& change,
                                                      const QString& signingKey, const QString& source) {
    const QString copy = work.filePath(QStringLiteral("copies/") + name);
    QDir().mkpath(work.filePath(QStringLiteral("copies")));
    Release release{work.filePath(QStringLiteral("served/") + name + QStringLiteral(".tar.zst")), {}};
    QDir().mkpath(work.filePath(QStringLiteral("served")));
    // cp -a keeps links, permissions and times, so the packed tree mirrors the source. If the copy
    // fails, the release comes back with an empty item and nothing is served.
    if (runProgram(QStringLiteral("cp"), {QStringLiteral("-a"), source.isEmpty() ? prefix : source, copy}) !=
        0) {
        return release;
    }
    change(copy);
    QStringList pack = {QStringLiteral("pack"), copy, release.path};
    if (!build.isEmpty()) {
        // With an empty build no version or build is passed, so the pack keeps the copy's own
        // manifest. Otherwise the version is always 1.0.0 with the given build.
        pack << QStringLiteral("--version") << QStringLiteral("1.0.0") << QStringLiteral("--build") << build;
    }
    const QString sign = QStringLiteral(LOOMIA_UPDATE_SIGN);
    QByteArray json;
    // The item is read from the sign tool's standard output. The archive is served only when both
    // packing and item creation succeed, so a failed step leaves item empty.
    if (runProgram(sign, pack) == 0 &&
        runProgram(sign,
                   {QStringLiteral("item"), signingKey, release.path, QStringLiteral("--url"),
                    server.url(QStringLiteral("/") + name).toString()},
                   &json) == 0) {
        release.item = QJsonDocument::fromJson(json).object();
        server.serve(QStringLiteral("/") + name, {readFile(release.path)});
    }
    // The changed copy is removed whether or not packing worked; only the archive in served/
    // remains.
    QDir(copy).removeRecursively();
    return release;
}

void InstalledLoomia::offer(const QJsonObject& item) {
    server.serve(QStringLiteral("/feed.json"),
                 {QJsonDocument(QJsonObject{{QStringLiteral("items"), QJsonArray{item}}}).toJson(),
                  "application/json"});
}

QStringList InstalledLoomia::stagingFolders() const {
    return QDir(apps).entryList({QStringLiteral(".loomia-update-*")}, QDir::AllEntries | QDir::Hidden);
}

QList<qint64> InstalledLoomia::helpers() const {
    // The length 10 includes the terminating zero byte of "--staging". The searched text is
    // therefore the option, a zero byte, then the staging path prefix, which matches the option
    // and its value as two zero-separated arguments.
    return processesWith(QByteArray("--staging", 10) + apps.toUtf8() + "/.loomia-update-");
}

bool InstalledLoomia::sameTree(const QString& left, const QString& right) {
    // --no-dereference compares symbolic links as links instead of following them. Exit status 0
    // means the two trees match.
    return runProgram(QStringLiteral("diff"),
                      {QStringLiteral("-r"), QStringLiteral("--no-dereference"), left, right}) == 0;
}

QString InstalledLoomia::snapshot(const QString& name) {
    const QString copy = work.filePath(QStringLiteral("snapshots/") + name);
    // Any old snapshot of this name is removed first, because cp -a into an existing folder would
    // put the copy inside it. An empty result means the copy failed.
    QDir(copy).removeRecursively();
    QDir().mkpath(work.filePath(QStringLiteral("snapshots")));
    return runProgram(QStringLiteral("cp"), {QStringLiteral("-a"), prefix, copy}) == 0 ? copy : QString();
}

qint64 InstalledLoomia::startLoomia(const QStringList& environment) {
    QProcess process;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // These entries override the inherited environment, which already carries setUp's private
    // session.
    for (const QString& entry : environment) {
        variables.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    }
    process.setProcessEnvironment(variables);
    process.setProgram(program);
    process.setStandardOutputFile(work.filePath(QStringLiteral("loomia.log")), QIODevice::Append);
    process.setStandardErrorFile(work.filePath(QStringLiteral("loomia.log")), QIODevice::Append);
    qint64 pid = 0;
    // Started detached so it outlives this QProcess. The return value is 0 when it could not be
    // started.
    return process.startDetached(&pid) ? pid : 0;
}

QList<qint64> InstalledLoomia::runningLoomias() const {
    QList<qint64> found;
    // A candidate below bin counts only when /proc/<pid>/exe points at exactly the installed
    // program, which leaves out any other executable there.
    for (const qint64 pid : programsRunningBelow(prefix + QStringLiteral("/bin"))) {
        if (QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == program) {
            found.append(pid);
        }
    }
    return found;
}

qint64 InstalledLoomia::shownLoomia() {
    const QDeadlineTimer deadline(stepWait);
    while (!deadline.hasExpired()) {
        const QList<qint64> running = runningLoomias();
        // Needs the desktop made by setUp(true). It succeeds only when exactly one copy runs and
        // its accessible tree shows the about entry, meaning its window is up. With two copies it
        // keeps polling and returns 0 when time runs out.
        if (running.size() == 1 && desktop_->shows(running.front(), aboutEntry)) {
            return running.front();
        }
        QTest::qWait(100);
    }
    return 0;
}

qint64 InstalledLoomia::freshLoomia(const QStringList& environment) {
    // Asked to quit, so it keeps its settings (a scheduled check it ran stays done).
    for (const qint64 pid : runningLoomias()) {
        ::kill(pid_t(pid), SIGTERM);
    }
    // What does not quit in time is killed below.
    [[maybe_unused]] const bool quit = QTest::qWaitFor([this] { return runningLoomias().isEmpty(); }, 20000);
    // Anything that ignored SIGTERM for 20 s is killed here, so the fresh start never shares the
    // install with an old copy.
    endLoomia();
    const qint64 pid = startLoomia(environment);
    // Also returns 0 when the shown copy is not the one just started.
    return pid > 0 && shownLoomia() == pid ? pid : 0;
}

void InstalledLoomia::endLoomia() {
    for (const qint64 pid : runningLoomias()) {
        ::kill(pid_t(pid), SIGKILL);
    }
    // A timeout records a failure and returns from endLoomia.
    QTRY_VERIFY_WITH_TIMEOUT(runningLoomias().isEmpty(), stepWait);
}

bool InstalledLoomia::pressWhenShown(qint64 pid, const QString& name) {
    const QDeadlineTimer deadline(stepWait);
    // Polls every 100 ms, so a button that appears late or is briefly disabled still gets pressed.
    // On timeout, the names that are shown are logged.
    while (!deadline.hasExpired()) {
        if (desktop_->press(pid, name)) {
            return true;
        }
        QTest::qWait(100);
    }
    qWarning().noquote() << "no" << name << "among" << desktop_->shownNames(pid).join(QStringLiteral(" | "));
    return false;
}

bool InstalledLoomia::waitForText(qint64 pid, const QString& text) {
    const QDeadlineTimer deadline(stepWait);
    while (!deadline.hasExpired()) {
        if (desktop_->shows(pid, text)) {
            return true;
        }
        QTest::qWait(100);
    }
    qWarning().noquote() << "no" << text << "among" << desktop_->shownNames(pid).join(QStringLiteral(" | "));
    return false;
}

void InstalledLoomia::checkAndInstall(qint64 pid) {
    // A press on the sidebar right as the window comes up may be lost: press
    // again until the about page shows its check button.
    const QDeadlineTimer deadline(stepWait);
    bool checked = false;
    // Each round presses the about entry, then tries the check button for up to 3 s. If the entry
    // press was lost, the inner loop runs out and the outer loop presses the entry again, until
    // stepWait expires.
    while (!checked && !deadline.hasExpired()) {
        // A failed QVERIFY returns from checkAndInstall, so the later presses are skipped.
        QVERIFY(pressWhenShown(pid, aboutEntry));
        const QDeadlineTimer page(3000);
        while (!checked && !page.hasExpired()) {
            checked = desktop_->press(pid, QString::fromUtf8(checkButton));
            QTest::qWait(checked ? 0 : 100);
        }
    }
    QVERIFY2(checked, qPrintable(desktop_->shownNames(pid).join(QStringLiteral(" | "))));
    QVERIFY(pressWhenShown(pid, QStringLiteral("Installieren")));
}

void InstalledLoomia::installAndRelaunch(qint64 pid) {
    QVERIFY(pressWhenShown(pid, QStringLiteral("Installieren und neu starten")));
    QElapsedTimer quitting;
    quitting.start();
    // kill with signal 0 fails only once no process with that pid is left to signal, so the check
    // needs the process truly gone, not just missing from runningLoomias. It waits up to 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(!runningLoomias().contains(pid) && ::kill(pid_t(pid), 0) != 0, 20000);
    qInfo("Loomia quit %lld ms after \"Installieren und neu starten\"", quitting.elapsed());
}

} // namespace loomia::test
