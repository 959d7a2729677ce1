#include "updates/framework/UpdateFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace loomia::updates {

namespace {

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
    // JSON numbers are doubles: lengths up to 2^53 stay exact.
    item.length = static_cast<qint64>(object.value(QLatin1String("length")).toDouble(0));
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
