#pragma once

#include "AccessibleDesktop.h"
#include "LocalHttpServer.h"
#include "support/PrivateXServer.h"

#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace loomia::test {

// Runs a program to its end (60 s at most); its output goes to the test's
// log when it fails.  Returns its exit status, -1 when it did not end.
int runProgram(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& data);

// Loomia as a person installs and runs it: a real self-contained install
// (`cmake --install` of the build, then its "self-contained" component,
// as the README has it) under <work>/apps/Loomia with a feed served on
// 127.0.0.1, releases made with loomia-update-sign, and, when asked for, a
// private X server with an accessibility bus on which the installed program
// runs and is driven through its own buttons.
class InstalledLoomia {
public:
    // A release archive and its feed item, as the release tool made them.
    struct Release {
        QString path;
        QJsonObject item;
    };

    // Generous: real programs start, pack, download and unpack ~90 MB.
    static constexpr int stepWait = 60000;

    InstalledLoomia();
    ~InstalledLoomia();

    // Installs and, with `desktop`, starts the private desktop session.
    // Empty on success, else why the test cannot run here (a missing tool).
    QString setUp(bool desktop);

    QTemporaryDir work;
    LocalHttpServer server;
    QString apps;
    QString prefix;
    QString program;
    QString key;
    QString otherKey;

    // Installs the build into `folder` as a self-contained install folder
    // (with this install's updates.json); `selfContained` false leaves out
    // the component, as a plain install.
    bool installInto(const QString& folder, bool selfContained = true);

    // Packs a copy of `source` (the install unless given), changed by
    // `change`, as a release of this build (the source's own manifest when
    // `build` is empty) with loomia-update-sign, makes its feed item with
    // `signingKey` and serves it at /<name>.
    Release makeRelease(const QString& name, const QString& build,
                        const std::function<void(const QString&)>& change, const QString& signingKey,
                        const QString& source = {});
    // Serves a feed offering only `item`.
    void offer(const QJsonObject& item);

    QStringList stagingFolders() const;
    // Update helpers (and their guardians) at work beside the install folder.
    QList<qint64> helpers() const;
    bool sameTree(const QString& left, const QString& right);
    // A copy of the install folder to compare with later.
    QString snapshot(const QString& name);

    // Starts the installed program as the desktop would, with extra
    // environment entries "NAME=value"; its output goes to loomia.log.
    qint64 startLoomia(const QStringList& environment = {});
    // The one Loomia running from the install folder, once its window shows.
    qint64 shownLoomia();
    // Asks every Loomia of the install folder to quit (kills it when it
    // does not) and starts a fresh one.
    qint64 freshLoomia(const QStringList& environment = {});
    // Kills every Loomia of the install folder.
    void endLoomia();
    QList<qint64> runningLoomias() const;

    bool pressWhenShown(qint64 pid, const QString& name);
    bool waitForText(qint64 pid, const QString& text);
    // The about page's check, and "Installieren" on the offer.
    void checkAndInstall(qint64 pid);
    // "Installieren und neu starten": Loomia must quit, whatever its windows say.
    void installAndRelaunch(qint64 pid);

private:
    std::unique_ptr<PrivateXServer> display_;
    std::unique_ptr<AccessibleDesktop> desktop_;
};

} // namespace loomia::test
