#pragma once

#include "updates/framework/Ed25519.h"
#include "updates/framework/Updater.h"

#include <QTemporaryDir>

namespace loomia::test {

// How a fake release behaves when it is started.
enum class ReleaseStart {
    // Acknowledges the update it was installed by.
    acknowledges,
    // Exits before it acknowledges.
    fails,
    // Keeps running without acknowledging.
    staysSilent,
};

// A throw-away self-contained install folder "<tmp>/apps/Loomia" holding
// the fake Loomia (bin/loomia) of version 1.0 build 10, and release archives of
// other versions signed with a key of its own.
class InstallFixture {
public:
    // `baseTemplate`: where the throw-away folder goes (a QTemporaryDir
    // template), the system's temporary folder when empty.
    explicit InstallFixture(const QString& baseTemplate = {});

    QString root() const { return base_.path() + QStringLiteral("/apps/Loomia"); }
    QString parent() const { return base_.path() + QStringLiteral("/apps"); }
    QString base() const { return base_.path(); }

    // A release archive (tar.xz) of a fake Loomia of this version and build
    // (its manifest says so).
    QByteArray releaseArchive(const QString& version, const QString& build,
                              ReleaseStart start = ReleaseStart::acknowledges) const;
    // An installable feed item for an archive served at `url`, signed with the fixture's key.
    updates::UpdateItem item(const QString& version, const QString& build, const QUrl& url,
                             const QByteArray& archive) const;
    // The updater's setup for this folder (version 1.0, build 10, x86_64, glibc 2.36).
    updates::UpdaterSetup setup(const QUrl& feed, qint64 waitForPid, std::function<void()> quit) const;

    // A release archive of the release in `folder`, as the release tool packs it.
    QByteArray pack(const QString& folder) const;

    // Writes a fake Loomia of this version and build into `folder` (no
    // manifest when `build` is empty).
    void writeRelease(const QString& folder, const QString& version, const QString& build,
                      ReleaseStart start = ReleaseStart::acknowledges) const;

    QString installedVersion() const;
    QStringList stagingFolders() const;
    QStringList launches() const;
    bool markerPresent() const;

    const updates::Ed25519KeyPair& key() const { return key_; }

private:
    QTemporaryDir base_;
    updates::Ed25519KeyPair key_;
};

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& data);

} // namespace loomia::test
