#pragma once

#include "updates/framework/Ed25519.h"
#include "updates/framework/Updater.h"

#include <QTemporaryDir>

namespace loomia::test {

// A throw-away self-contained install folder "<tmp>/apps/Loomia" holding
// the fake Loomia (bin/loomia) of version 1.0, and release archives of
// other versions signed with a key of its own.
class InstallFixture {
public:
    InstallFixture();

    QString root() const { return base_.path() + QStringLiteral("/apps/Loomia"); }
    QString parent() const { return base_.path() + QStringLiteral("/apps"); }

    // A release archive (tar.xz) of a fake Loomia of this version; with
    // failStart the release exits before it acknowledges.
    QByteArray releaseArchive(const QString& version, bool failStart = false) const;
    // An installable feed item for an archive served at `url`, signed with the fixture's key.
    updates::UpdateItem item(const QString& version, const QString& build, const QUrl& url,
                             const QByteArray& archive) const;
    // The updater's setup for this folder (version 1.0, build 10, x86_64, glibc 2.36).
    updates::UpdaterSetup setup(const QUrl& feed, qint64 waitForPid, std::function<void()> quit) const;

    QString installedVersion() const;
    QStringList stagingFolders() const;
    QStringList launches() const;
    bool markerPresent() const;

    const updates::Ed25519KeyPair& key() const { return key_; }

private:
    void writeRelease(const QString& folder, const QString& version, bool failStart) const;

    QTemporaryDir base_;
    updates::Ed25519KeyPair key_;
};

QByteArray readAll(const QString& path);
void writeAll(const QString& path, const QByteArray& data);

} // namespace loomia::test
