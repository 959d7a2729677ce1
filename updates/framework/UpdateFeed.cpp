#include "updates/framework/UpdateFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace loomia::updates {

namespace {

// The largest length a JSON number (a double) still holds exactly.
constexpr double largestExactLength = 9007199254740992.0; // 2^53

// A byte count: a whole number from 1 to 2^53.  Anything else (a fraction,
// a negative number, one too large to hold exactly or to convert) is none.
std::optional<qint64> lengthField(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (!(number >= 1.0 && number <= largestExactLength) || std::floor(number) != number) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

QUrl urlField(const QJsonObject& object, const char* key) {
    const QUrl url(object.value(QLatin1String(key)).toString(), QUrl::StrictMode);
    return url.isValid() && !url.isRelative() ? url : QUrl();
}

std::optional<UpdateItem> readItem(const QJsonObject& object) {
    UpdateItem item;
    item.version = object.value(QLatin1String("version")).toString();
    item.build = object.value(QLatin1String("build")).toString();
    if (item.version.isEmpty() || item.build.isEmpty()) {
        return std::nullopt;
    }
    item.critical = object.value(QLatin1String("critical")).toBool(false);
    item.informationOnly = object.value(QLatin1String("informationOnly")).toBool(false);
    item.informationUrl = urlField(object, "informationUrl");
    item.releaseNotesHtml = object.value(QLatin1String("releaseNotes")).toString();
    item.releaseNotesUrl = urlField(object, "releaseNotesUrl");
    item.downloadUrl = urlField(object, "url");
    const auto length = lengthField(object, "length");
    if (!length && object.contains(QLatin1String("length"))) {
        return std::nullopt;
    }
    item.length = length.value_or(0);
    const auto signature =
        QByteArray::fromBase64Encoding(object.value(QLatin1String("signature")).toString().toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (signature) {
        item.signature = *signature;
    }
    for (const QJsonValue& architecture : object.value(QLatin1String("architectures")).toArray()) {
        item.architectures.append(architecture.toString());
    }
    item.minimumSystem = object.value(QLatin1String("minimumGlibc")).toString();
    if (!item.informationOnly && (item.downloadUrl.isEmpty() || item.length <= 0)) {
        return std::nullopt;
    }
    return item;
}

} // namespace

std::optional<QList<UpdateItem>> parseUpdateFeed(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonValue items = document.object().value(QLatin1String("items"));
    if (!items.isArray()) {
        return std::nullopt;
    }
    QList<UpdateItem> result;
    for (const QJsonValue& value : items.toArray()) {
        if (value.isObject()) {
            if (auto item = readItem(value.toObject())) {
                result.append(std::move(*item));
            }
        }
    }
    return result;
}

QJsonObject updateFeedItem(const UpdateItem& item) {
    QJsonObject object{{QStringLiteral("version"), item.version},
                       {QStringLiteral("build"), item.build},
                       {QStringLiteral("critical"), item.critical},
                       {QStringLiteral("informationOnly"), item.informationOnly}};
    const auto optional = [&object](const char* key, const QString& value) {
        if (!value.isEmpty()) {
            object.insert(QLatin1String(key), value);
        }
    };
    optional("informationUrl", item.informationUrl.toString());
    optional("releaseNotes", item.releaseNotesHtml);
    optional("releaseNotesUrl", item.releaseNotesUrl.toString());
    optional("url", item.downloadUrl.toString());
    optional("signature", QString::fromLatin1(item.signature.toBase64()));
    optional("minimumGlibc", item.minimumSystem);
    if (item.length > 0) {
        object.insert(QStringLiteral("length"), static_cast<double>(item.length));
    }
    if (!item.architectures.isEmpty()) {
        object.insert(QStringLiteral("architectures"), QJsonArray::fromStringList(item.architectures));
    }
    return object;
}

QByteArray updateFeed(const QList<UpdateItem>& items) {
    QJsonArray array;
    for (const UpdateItem& item : items) {
        array.append(updateFeedItem(item));
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("items"), array}}).toJson();
}

} // namespace loomia::updates
