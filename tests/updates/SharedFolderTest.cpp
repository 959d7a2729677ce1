// A self-contained install in a folder that every user may write to and
// that is sticky (like /tmp or a shared /opt subfolder), with a second
// local user (a fresh user id) beside it who plants folders named like
// staging folders, with lock files naming the victim's install folder, and
// keeps swapping their entries for links to the victim's files while the
// victim starts Loomia, ten times as root and ten times as a user of its
// own.  Every launch's clean-up of staging folders must leave the planted
// folders alone (and say so), remove the victim's own abandoned staging
// folder, and change nothing else: the victim's program stays the victim's,
// its secret stays private.  The real installed program runs (offscreen).

#include "InstalledLoomia.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <map>

using loomia::test::InstalledLoomia;
using loomia::test::readFile;
using loomia::test::runProgram;
using loomia::test::writeFile;

namespace {

constexpr int launches = 10;
constexpr int stepWait = InstalledLoomia::stepWait;
const QStringList planted = {".loomia-update-race01", ".loomia-update-race02", ".loomia-update-race02-link",
                             ".loomia-update-race03", ".loomia-update-race04", ".loomia-update-race05"};

// A user id nobody has: no account, no process.
uid_t freshUser(uid_t after) {
    for (uid_t uid = after + 1;; ++uid) {
        if (::getpwuid(uid) == nullptr) {
            return uid;
        }
    }
}

// Everything below `root` as lstat sees it, and what the files hold, but
// the intruder's folders and the victim's own staging folders.
std::map<QString, QString> stateBelow(const QString& root) {
    std::map<QString, QString> state;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains("/.loomia-update-")) {
            continue;
        }
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            state[path] = "gone";
            continue;
        }
        QString entry =
            QStringLiteral("mode %1 owner %2:%3").arg(info.st_mode, 0, 8).arg(info.st_uid).arg(info.st_gid);
        if (!S_ISDIR(info.st_mode)) {
            // A folder's own times change with what is in it, which is compared by itself.
            entry += QStringLiteral(" size %1 changed %2.%3")
                         .arg(info.st_size)
                         .arg(info.st_ctim.tv_sec)
                         .arg(info.st_ctim.tv_nsec);
        }
        if (S_ISLNK(info.st_mode)) {
            entry += " -> " + QFile::symLinkTarget(path);
        } else if (S_ISREG(info.st_mode)) {
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            if (file.open(QIODevice::ReadOnly)) {
                hash.addData(&file);
            }
            entry += " " + QString::fromLatin1(hash.result().toHex());
        }
        state[path] = entry;
    }
    return state;
}

} // namespace

class SharedFolderTest : public QObject {
    Q_OBJECT

    InstalledLoomia loomia_;
    QTemporaryDir base_;
    QTemporaryDir homes_;
    QString shared_;
    uid_t victim_ = 0;
    uid_t intruder_ = 0;

    // Runs `argv` as `user` (root runs it as it is).
    static QStringList asUser(uid_t user, const QStringList& argv) {
        if (user == 0) {
            return argv;
        }
        const QString id = QString::number(user);
        return QStringList{"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"} + argv;
    }

    // One start of the victim's Loomia: it is up and its clean-up has
    // passed every planted folder (the log names each) before it is asked to quit.
    void launchOnce(uid_t user, const QString& install, const QString& home) {
        QProcess loomia;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, folder] : std::map<QString, QString>{{"HOME", home},
                                                                     {"XDG_CONFIG_HOME", home + "/config"},
                                                                     {"XDG_DATA_HOME", home + "/data"},
                                                                     {"XDG_CACHE_HOME", home + "/cache"},
                                                                     {"XDG_RUNTIME_DIR", home + "/run"},
                                                                     {"TMPDIR", home + "/tmp"}}) {
            environment.insert(name, folder);
        }
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.remove("DISPLAY");
        loomia.setProcessEnvironment(environment);
        loomia.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList command = asUser(user, {install + "/bin/loomia"});
        loomia.start(command.first(), command.mid(1));
        QVERIFY(loomia.waitForStarted());
        QByteArray log;
        const auto namedAll = [&] {
            log += loomia.readAll();
            for (const QString& name : planted) {
                if (!log.contains("left " + QFile::encodeName(shared_ + "/" + name) + " alone")) {
                    return false;
                }
            }
            return true;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(namedAll(), log.constData(), stepWait);
        loomia.terminate();
        if (!loomia.waitForFinished(30000)) {
            loomia.kill();
            loomia.waitForFinished();
        }
        QVERIFY2(!log.contains("left " + QFile::encodeName(shared_) + "/.loomia-update-own"),
                 log.constData());
    }

    // Ten starts of `install` by `user` while the intruder works beside it.
    void attack(uid_t user, const QString& install, const QString& secret) {
        const QString home = homes_.filePath(QString::number(user));
        for (const char* folder : {"", "/config", "/data", "/cache", "/run", "/tmp"}) {
            QDir().mkpath(home + folder);
            QVERIFY(::chown(QFile::encodeName(home + folder).constData(), user, user) == 0);
        }
        QVERIFY(::chmod(QFile::encodeName(home + "/run").constData(), 0700) == 0);
        // The victim's own staging folder, abandoned by an update that was ended.
        const QString own = shared_ + "/.loomia-update-own" + QString::number(user);
        QVERIFY(QDir().mkpath(own + "/new/bin"));
        writeFile(own + "/lock", QFile::encodeName(install));
        QCOMPARE(runProgram("chown", {"-R", QStringLiteral("%1:%1").arg(user), own}), 0);
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0700) == 0);

        const auto before = stateBelow(base_.path());
        QProcess intruder;
        const QStringList command =
            asUser(intruder_, {QStringLiteral(LOOMIA_STAGING_INTRUDER), shared_, install, secret,
                               homes_.filePath("reports/" + QString::number(user))});
        QDir().mkpath(homes_.filePath("reports"));
        QVERIFY(::chmod(QFile::encodeName(homes_.filePath("reports")).constData(), 01777) == 0);
        intruder.start(command.first(), command.mid(1));
        QVERIFY(intruder.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(shared_ + "/.loomia-update-race05/lock") ||
                                     QFileInfo(shared_ + "/.loomia-update-race05/lock").isSymLink(),
                                 stepWait);
        QElapsedTimer clock;
        clock.start();
        for (int launch = 0; launch < launches; ++launch) {
            launchOnce(user, install, home);
            if (QTest::currentTestFailed()) {
                break;
            }
        }
        const qint64 took = clock.elapsed();
        intruder.terminate();
        QVERIFY(intruder.waitForFinished(stepWait));
        qInfo().noquote()
            << QStringLiteral("victim uid %1, intruder uid %2, %3 launches in %4 ms; the intruder:")
                   .arg(user)
                   .arg(intruder_)
                   .arg(launches)
                   .arg(took)
            << readFile(homes_.filePath("reports/" + QString::number(user))).replace('\n', "; ");

        // Nothing changed but the victim's own staging folder, which went.
        const auto after = stateBelow(base_.path());
        for (const auto& [path, entry] : before) {
            const auto now = after.find(path);
            QVERIFY2(now != after.end(), qPrintable(path + " is gone"));
            QVERIFY2(now->second == entry, qPrintable(path + ": " + entry + " became " + now->second));
        }
        QCOMPARE(after.size(), before.size());
        QVERIFY(!QFileInfo::exists(own));
        struct stat program {};
        QVERIFY(::lstat(QFile::encodeName(install + "/bin/loomia").constData(), &program) == 0);
        QCOMPARE(program.st_uid, user);
        QCOMPARE(program.st_mode & 07777, mode_t(0755));
        struct stat kept {};
        QVERIFY(::lstat(QFile::encodeName(secret).constData(), &kept) == 0);
        QCOMPARE(kept.st_mode & 07777, mode_t(0600));
        for (const QString& name : planted) {
            QVERIFY2(QFileInfo(shared_ + "/" + name).exists() || QFileInfo(shared_ + "/" + name).isSymLink(),
                     qPrintable(name));
        }
    }

private slots:
    void initTestCase() {
        if (::geteuid() != 0) {
            QSKIP("a second local user needs root to play (setpriv)");
        }
        if (QStandardPaths::findExecutable("setpriv").isEmpty()) {
            QSKIP("setpriv is not installed (util-linux)");
        }
        if (const QString missing = loomia_.setUp(false); !missing.isEmpty()) {
            QSKIP(qPrintable(missing));
        }
        victim_ = freshUser(60000 + static_cast<uid_t>(::getpid() % 1000) * 5);
        intruder_ = freshUser(victim_);
        QVERIFY(::chmod(QFile::encodeName(base_.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(homes_.path()).constData(), 0755) == 0);
        // The shared, sticky folder with the victims' installs in it.
        shared_ = base_.filePath("shared");
        QVERIFY(QDir().mkdir(shared_));
        QVERIFY(::chmod(QFile::encodeName(shared_).constData(), 01777) == 0);
        QCOMPARE(runProgram("cp", {"-a", loomia_.prefix, shared_ + "/Loomia"}), 0);
        QCOMPARE(runProgram("cp", {"-a", loomia_.prefix, shared_ + "/Loomia-user"}), 0);
        QCOMPARE(
            runProgram("chown", {"-R", "-h", QStringLiteral("%1:%1").arg(victim_), shared_ + "/Loomia-user"}),
            0);
        // Each victim's secret, private to it.
        for (const auto& [name, owner] : std::map<QString, uid_t>{{"root", 0}, {"user", victim_}}) {
            const QString folder = base_.filePath("private-" + name);
            QVERIFY(QDir().mkdir(folder));
            writeFile(folder + "/secret", "only mine\n");
            QVERIFY(::chmod(QFile::encodeName(folder + "/secret").constData(), 0600) == 0);
            QVERIFY(::chown(QFile::encodeName(folder + "/secret").constData(), owner, owner) == 0);
            QVERIFY(::chown(QFile::encodeName(folder).constData(), owner, owner) == 0);
        }
    }

    void rootStartsLoomiaBesideAnIntruder() {
        attack(0, shared_ + "/Loomia", base_.filePath("private-root/secret"));
    }

    void userStartsLoomiaBesideAnIntruder() {
        attack(victim_, shared_ + "/Loomia-user", base_.filePath("private-user/secret"));
    }

    void cleanupTestCase() {
        // The intruder's folders belong to a user that no longer exists.
        for (const QString& name : planted) {
            runProgram("rm", {"-rf", shared_ + "/" + name});
        }
    }
};

QTEST_GUILESS_MAIN(SharedFolderTest)
#include "SharedFolderTest.moc"
