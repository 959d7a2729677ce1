// loomia-update-sign: makes what a release needs.
//
//   loomia-update-sign keygen KEY-FILE
//       Makes a key pair: the private key (base64) goes into KEY-FILE (mode
//       0600, never overwritten), the public key for LOOMIA_UPDATE_PUBLIC_KEY
//       is printed.
//   loomia-update-sign public-key KEY-FILE
//   loomia-update-sign pack INSTALL-FOLDER ARCHIVE [--version V --build B]
//       Packs an installed, self-contained folder into a release archive
//       (compressed by the suffix: .tar.xz, .tar.zst, …) with its release
//       manifest: the given version and build, or the folder's own manifest
//       (written by the install step).  Refuses a folder the updater would
//       refuse (links that leave it, special files) and one that could not
//       run as a self-contained install folder (no mark of one, no
//       bin/loomia, other programs in bin).
//   loomia-update-sign sign KEY-FILE ARCHIVE
//       Prints the archive's signature (base64).
//   loomia-update-sign item KEY-FILE ARCHIVE --url URL [--version V] [--build B]
//       [--critical] [--information-only] [--information-url URL]
//       [--release-notes-url URL | --release-notes-file HTML-FILE]
//       [--architecture NAME]... [--minimum-glibc VERSION]
//       Prints the feed item of a signed archive; put it into the feed's
//       "items".  Version and build come from the archive's manifest; when
//       given, they must be the same.

#include "updates/framework/Ed25519.h"
#include "updates/framework/InstallLocation.h"
#include "updates/framework/ReleaseManifest.h"
#include "updates/framework/ReleaseUnpacker.h"
#include "updates/framework/UpdateFeed.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace loomia::updates;

int fail(const QString& message) {
    std::fprintf(stderr, "loomia-update-sign: %s\n", qPrintable(message));
    return 1;
}

std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

std::optional<QByteArray> readPrivateKey(const QString& path) {
    const auto text = readFile(path);
    if (!text) {
        return std::nullopt;
    }
    const QByteArray key = QByteArray::fromBase64(text->trimmed());
    return ed25519PublicKey(key) ? std::optional(key) : std::nullopt;
}

int keygen(const QString& path) {
    const Ed25519KeyPair pair = generateEd25519KeyPair();
    QFile file(path);
    if (pair.privateKey.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(pair.privateKey.toBase64() + '\n') < 0) {
        return fail(QStringLiteral("cannot write a new key to ") + path);
    }
    std::printf("%s\n", pair.publicKey.toBase64().constData());
    return 0;
}

int publicKey(const QString& path) {
    const auto key = readPrivateKey(path);
    if (!key) {
        return fail(QStringLiteral("no private key in ") + path);
    }
    std::printf("%s\n", ed25519PublicKey(*key)->toBase64().constData());
    return 0;
}

std::optional<QString> bsdtar() {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("bsdtar"));
    if (tool.isEmpty()) {
        fail(QStringLiteral("bsdtar is missing (Debian package libarchive-tools)"));
        return std::nullopt;
    }
    return tool;
}

// "--version V --build B": both or neither.
std::optional<std::optional<ReleaseManifest>> releaseOptions(const QStringList& options) {
    ReleaseManifest manifest;
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        if (options[i] == QLatin1String("--version")) {
            manifest.version = options[i + 1];
        } else if (options[i] == QLatin1String("--build")) {
            manifest.build = options[i + 1];
        } else {
            fail(QStringLiteral("unknown option ") + options[i]);
            return std::nullopt;
        }
    }
    if (options.size() % 2 != 0 || manifest.version.isEmpty() != manifest.build.isEmpty()) {
        fail(QStringLiteral("pack takes --version and --build together"));
        return std::nullopt;
    }
    if (manifest.version.isEmpty()) {
        return std::optional<ReleaseManifest>();
    }
    if (!ReleaseManifest::parse(manifest.toJson())) {
        fail(QStringLiteral("not a usable version or build"));
        return std::nullopt;
    }
    return std::optional(manifest);
}

int pack(const QString& folderArgument, const QString& archiveArgument, const QStringList& options) {
    const auto given = releaseOptions(options);
    const auto tool = bsdtar();
    if (!given || !tool) {
        return 1;
    }
    const QString folder = QFileInfo(folderArgument).absoluteFilePath();
    const QString archive = QFileInfo(archiveArgument).absoluteFilePath();
    // A release that could not run as a self-contained install folder
    // would never acknowledge its update: every user would get it installed,
    // rolled back and offered again.
    if (const QString problem = selfContainedProblem(folder); !problem.isEmpty()) {
        return fail(folder + QStringLiteral(" cannot be a release: ") + problem);
    }
    if (archive.startsWith(folder + QLatin1Char('/'))) {
        return fail(QStringLiteral("the archive cannot be made inside the folder it packs"));
    }
    // The updater refuses these; better now than on every user's machine.
    if (const QString escaping = findEscapingItem(folder); !escaping.isEmpty()) {
        return fail(QStringLiteral("the updater would refuse ") + escaping +
                    QStringLiteral(": only folders, files, links inside the folder and system tool links "
                                   "(share/loomia/Resources/Tools/*/*) in /usr/bin, /bin or /usr/local/bin"));
    }
    QTemporaryDir manifestFolder;
    if (*given) {
        QFile file(manifestFolder.filePath(QStringLiteral("release.json")));
        if (!manifestFolder.isValid() || !file.open(QIODevice::WriteOnly) ||
            file.write((*given)->toJson()) < 0) {
            return fail(QStringLiteral("cannot write the release manifest"));
        }
    } else if (!ReleaseManifest::load(folder)) {
        return fail(
            folder + QStringLiteral(" has no release manifest (") +
            QLatin1String(ReleaseManifest::relativePath) +
            QStringLiteral("): install it as a self-contained folder, or give --version and --build"));
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(*tool, releasePackArguments(folder, archive, *given ? manifestFolder.path() : QString()));
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return fail(QStringLiteral("bsdtar could not pack ") + folder);
    }
    return 0;
}

// The manifest a release archive carries.
std::optional<ReleaseManifest> archiveManifest(const QString& archive) {
    const auto tool = bsdtar();
    if (!tool) {
        return std::nullopt;
    }
    QProcess process;
    process.start(*tool, releaseManifestArguments(archive));
    process.waitForFinished(-1);
    const auto manifest = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
                              ? ReleaseManifest::parse(process.readAllStandardOutput())
                              : std::nullopt;
    if (!manifest) {
        fail(archive + QStringLiteral(" holds no release manifest; pack it with loomia-update-sign pack"));
    }
    return manifest;
}

std::optional<QByteArray> signArchive(const QString& keyPath, const QString& archive, int& status) {
    const auto key = readPrivateKey(keyPath);
    const auto data = readFile(archive);
    if (!key || !data) {
        status = fail(!key ? QStringLiteral("no private key in ") + keyPath
                           : QStringLiteral("cannot read ") + archive);
        return std::nullopt;
    }
    return signEd25519(*key, *data);
}

int item(const QStringList& arguments) {
    int status = 0;
    const auto signature = signArchive(arguments.value(0), arguments.value(1), status);
    if (!signature) {
        return status == 0 ? fail(QStringLiteral("signing failed")) : status;
    }
    const auto manifest = archiveManifest(arguments.value(1));
    if (!manifest) {
        return 1;
    }
    UpdateItem item;
    item.signature = *signature;
    item.length = QFile(arguments.value(1)).size();
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        const QString value = arguments.value(i + 1);
        if (option == QLatin1String("--critical")) {
            item.critical = true;
            continue;
        }
        if (option == QLatin1String("--information-only")) {
            item.informationOnly = true;
            continue;
        }
        ++i;
        if (option == QLatin1String("--version")) {
            item.version = value;
        } else if (option == QLatin1String("--build")) {
            item.build = value;
        } else if (option == QLatin1String("--url")) {
            item.downloadUrl = QUrl(value);
        } else if (option == QLatin1String("--information-url")) {
            item.informationUrl = QUrl(value);
        } else if (option == QLatin1String("--release-notes-url")) {
            item.releaseNotesUrl = QUrl(value);
        } else if (option == QLatin1String("--release-notes-file")) {
            item.releaseNotesHtml = QString::fromUtf8(readFile(value).value_or(QByteArray()));
        } else if (option == QLatin1String("--architecture")) {
            item.architectures.append(value);
        } else if (option == QLatin1String("--minimum-glibc")) {
            item.minimumSystem = value;
        } else {
            return fail(QStringLiteral("unknown option ") + option);
        }
    }
    if ((!item.version.isEmpty() && item.version != manifest->version) ||
        (!item.build.isEmpty() && item.build != manifest->build)) {
        return fail(QStringLiteral("the archive holds %1 (build %2), not %3 (build %4)")
                        .arg(manifest->version, manifest->build, item.version, item.build));
    }
    item.version = manifest->version;
    item.build = manifest->build;
    if (!item.downloadUrl.isValid() || item.downloadUrl.isEmpty()) {
        return fail(QStringLiteral("--url is needed"));
    }
    std::printf("%s", QJsonDocument(updateFeedItem(item)).toJson().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (command == QLatin1String("keygen") && arguments.size() == 1) {
        return keygen(arguments[0]);
    }
    if (command == QLatin1String("public-key") && arguments.size() == 1) {
        return publicKey(arguments[0]);
    }
    if (command == QLatin1String("pack") && arguments.size() >= 2) {
        return pack(arguments[0], arguments[1], arguments.mid(2));
    }
    if (command == QLatin1String("sign") && arguments.size() == 2) {
        int status = 0;
        const auto signature = signArchive(arguments[0], arguments[1], status);
        if (!signature) {
            return status == 0 ? fail(QStringLiteral("signing failed")) : status;
        }
        std::printf("%s\n", signature->toBase64().constData());
        return 0;
    }
    if (command == QLatin1String("item") && arguments.size() >= 2) {
        return item(arguments);
    }
    return fail(
        QStringLiteral("usage: keygen KEY | public-key KEY | pack FOLDER ARCHIVE [--version V --build B] | "
                       "sign KEY ARCHIVE | item KEY ARCHIVE --url URL [--version V] [--build B] [options]"));
}
