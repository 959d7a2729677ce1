/*
 * Reads, checks and writes a release's manifest, a small JSON object holding a version and a
 * build. load opens the file under a root and passes the bytes to parse. parse refuses input over
 * the size bound, text that is not a JSON object, and any field that is missing, not a string or
 * not a release text. toJson writes the compact form followed by a newline.
 */
#include "updates/framework/ReleaseManifest.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace loomia::updates {

namespace {

// A manifest is a few dozen bytes; anything large is not one.
constexpr qint64 largestManifest = 4096;

} // namespace

bool ReleaseManifest::isReleaseText(const QString& text) {
    return !text.isEmpty() && text.size() <= 64 && std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control;
    });
}

QString ReleaseManifest::fileIn(const QString& root) {
    return root + QLatin1Char('/') + QLatin1String(relativePath);
}

std::optional<ReleaseManifest> ReleaseManifest::parse(const QByteArray& json) {
    if (json.size() > largestManifest) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonValue version = document.object().value(QLatin1String("version"));
    const QJsonValue build = document.object().value(QLatin1String("build"));
    if (!version.isString() || !build.isString() || !isReleaseText(version.toString()) ||
        !isReleaseText(build.toString())) {
        return std::nullopt;
    }
    return ReleaseManifest{version.toString(), build.toString()};
}

std::optional<ReleaseManifest> ReleaseManifest::load(const QString& root) {
    QFile file(fileIn(root));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Reading one byte past largestManifest lets parse see that a file is too large (4097 bytes)
    // and refuse it, instead of parsing only its first part.
    return parse(file.read(largestManifest + 1));
}

QByteArray ReleaseManifest::toJson() const {
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("build"), build}})
               .toJson(QJsonDocument::Compact) +
           '\n';
}

} // namespace loomia::updates
