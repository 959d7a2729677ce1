/*
 * Builds a throw-away install folder and signed release archives for updater tests. The
 * constructor makes a temporary base folder and a fresh Ed25519 key pair, then writes version 1.0
 * build 10 into root(). releaseArchive writes another version under base/releases and packs it
 * with bsdtar, and item signs those bytes with the private key. setup hands the matching public
 * key and root() to the updater, so archives from one fixture verify only against that fixture's
 * setup. The remaining queries read back what an update left behind.
 */
#include "InstallFixture.h"

#include "updates/framework/InstallSwap.h"
#include "updates/framework/ReleaseManifest.h"
#include "updates/framework/ReleaseUnpacker.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace loomia::test {

// Yields an empty array when the file cannot be opened, so a missing file reads as empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data) {
    // Missing parent folders are created first. If the file cannot be opened, nothing is written
    // and no error is reported.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(data);
    }
}

InstallFixture::InstallFixture(const QString& baseTemplate)
    : base_(baseTemplate.isEmpty() ? QTemporaryDir() : QTemporaryDir(baseTemplate)),
      key_(updates::generateEd25519KeyPair()) {
    writeRelease(root(), QStringLiteral("1.0"), QStringLiteral("10"), ReleaseStart::acknowledges);
}

void InstallFixture::writeRelease(const QString& folder, const QString& version, const QString& build,
                                  ReleaseStart start) const {
    QDir().mkpath(folder + QStringLiteral("/bin"));
    QFile::copy(QStringLiteral(LOOMIA_FAKE_LOOMIA), folder + QStringLiteral("/bin/loomia"));
    writeAll(folder + QStringLiteral("/share/loomia/version.txt"), version.toUtf8());
    // An empty build leaves the manifest out, giving a release that carries none.
    if (!build.isEmpty()) {
        writeAll(updates::ReleaseManifest::fileIn(folder), updates::ReleaseManifest{version, build}.toJson());
    }
    writeAll(folder + QStringLiteral("/share/loomia/self-contained"), "app.vantly.loomia\n");
    // The start behaviour exists only as an empty marker file in share/loomia. With acknowledges,
    // neither marker is written.
    if (start == ReleaseStart::fails) {
        writeAll(folder + QStringLiteral("/share/loomia/fail-start"), "");
    } else if (start == ReleaseStart::staysSilent) {
        writeAll(folder + QStringLiteral("/share/loomia/stay-silent"), "");
    }
}

QByteArray InstallFixture::releaseArchive(const QString& version, const QString& build,
                                          ReleaseStart start) const {
    const QString folder = base_.path() + QStringLiteral("/releases/") + version;
    // The folder is cleared first so that files from an earlier archive of the same version do not
    // end up in this one.
    QDir(folder).removeRecursively();
    writeRelease(folder, version, build, start);
    return pack(folder);
}

QByteArray InstallFixture::pack(const QString& folder) const {
    const QString archive = folder + QStringLiteral(".tar.xz");
    QFile::remove(archive);
    // The exit code of bsdtar is not checked. If packing fails, the archive is missing and readAll
    // returns an empty array.
    QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("bsdtar")),
                      updates::releasePackArguments(folder, archive));
    const QByteArray packed = readAll(archive);
    QFile::remove(archive);
    return packed;
}

updates::UpdateItem InstallFixture::item(const QString& version, const QString& build, const QUrl& url,
                                         const QByteArray& archive) const {
    updates::UpdateItem item;
    item.version = version;
    item.build = build;
    item.downloadUrl = url;
    item.length = archive.size();
    // If signing fails, value_or gives an empty signature and the item is still returned.
    item.signature = updates::signEd25519(key_.privateKey, archive).value_or(QByteArray());
    return item;
}

updates::UpdaterSetup InstallFixture::setup(const QUrl& feed, qint64 waitForPid,
                                            std::function<void()> quit) const {
    updates::UpdaterSetup setup;
    setup.configuration = {feed, key_.publicKey};
    // These host values match the version 1.0 and build 10 that the constructor writes into
    // root().
    setup.host = {QStringLiteral("1.0"), QStringLiteral("10"), QStringLiteral("x86_64"),
                  QStringLiteral("2.36")};
    // canonicalPath resolves symbolic links in the temporary path. It needs root() to exist, and
    // the constructor has already written it.
    setup.location = {QDir(root()).canonicalPath(), QStringLiteral("bin/loomia")};
    setup.helperProgram = QStringLiteral(LOOMIA_UPDATE_HELPER);
    setup.unpackTool = QStandardPaths::findExecutable(QStringLiteral("bsdtar"));
    setup.processId = waitForPid;
    setup.quitApplication = std::move(quit);
    setup.limits.helperQuitTimeoutSeconds = 60;
    setup.limits.helperStartTimeoutSeconds = 30;
    return setup;
}

QString InstallFixture::installedVersion() const {
    return QString::fromUtf8(readAll(root() + QStringLiteral("/share/loomia/version.txt")));
}

QStringList InstallFixture::stagingFolders() const {
    // Staging folders start with a dot, so QDir::Hidden is needed to list them.
    return QDir(parent()).entryList({QStringLiteral(".loomia-update-*")},
                                    QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QStringList InstallFixture::launches() const {
    return QString::fromUtf8(readAll(parent() + QStringLiteral("/launches.txt")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool InstallFixture::markerPresent() const {
    return QFileInfo::exists(QString::fromStdString(updates::installedMarker(root().toStdString()).string()));
}

} // namespace loomia::test
