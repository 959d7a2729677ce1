// loomia-update-sign: makes what a release needs.
//
//   loomia-update-sign keygen KEY-FILE
//       Makes a key pair: the private key (base64) goes into KEY-FILE (mode
//       0600, never overwritten), the public key for LOOMIA_UPDATE_PUBLIC_KEY
//       is printed.
//   loomia-update-sign public-key KEY-FILE
//   loomia-update-sign pack INSTALL-FOLDER ARCHIVE
//       Packs an installed, self-contained folder into a release archive (tar.xz).
//   loomia-update-sign sign KEY-FILE ARCHIVE
//       Prints the archive's signature (base64).
//   loomia-update-sign item KEY-FILE ARCHIVE --version V --build B --url URL
//       [--critical] [--information-only] [--information-url URL]
//       [--release-notes-url URL | --release-notes-file HTML-FILE]
//       [--architecture NAME]... [--minimum-glibc VERSION]
//       Prints the feed item of a signed archive; put it into the feed's "items".

#include "updates/framework/Ed25519.h"
#include "updates/framework/ReleaseUnpacker.h"
#include "updates/framework/UpdateFeed.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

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

int pack(const QString& folder, const QString& archive) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("bsdtar"));
    if (tool.isEmpty()) {
        return fail(QStringLiteral("bsdtar is missing (Debian package libarchive-tools)"));
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(tool, releasePackArguments(folder, archive));
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return fail(QStringLiteral("bsdtar could not pack ") + folder);
    }
    return 0;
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
    if (item.version.isEmpty() || item.build.isEmpty() || !item.downloadUrl.isValid()) {
        return fail(QStringLiteral("--version, --build and --url are needed"));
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
    if (command == QLatin1String("pack") && arguments.size() == 2) {
        return pack(arguments[0], arguments[1]);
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
        QStringLiteral("usage: keygen KEY | public-key KEY | pack FOLDER ARCHIVE | sign KEY ARCHIVE | "
                       "item KEY ARCHIVE --version V --build B --url URL [options]"));
}
