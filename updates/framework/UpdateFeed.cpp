/*
 * Turns the updater's JSON feed, an object whose "items" list holds one object per release, into
 * UpdateItem values and back. parseUpdateFeed checks the document's shape, then readItem reads
 * each item through an ItemReader, which checks every field against its expected type. The reader
 * keeps only the first problem, and a problem in any item rejects the whole feed with a message
 * naming that item's position. updateFeedItem and updateFeed write the same keys, leaving out
 * empty texts, zero lengths and empty lists.
 */
#include "updates/framework/UpdateFeed.h"

#include "updates/framework/ReleaseManifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace loomia::updates {

namespace {

// The largest length a JSON number (a double) still holds exactly.
constexpr double largestExactLength = 9007199254740992.0; // 2^53

// Reads one item; every field it knows must have its type, so nothing is
// half-read.  Sets `error` when it cannot.
class ItemReader {
public:
    explicit ItemReader(const QJsonObject& object) : object_(object) {}

    // Only the first refusal is kept; after one, the accessors still run and return their empty
    // values, so readItem reads every field and reports the earliest problem.
    QString error;

    // An absent optional key gives an empty text; a present value of another type (JSON null
    // included), or a required key that is absent, is refused.
    QString text(const char* key, bool required = false) {
        const QJsonValue value = object_.value(QLatin1String(key));
        if (value.isUndefined() && !required) {
            return {};
        }
        if (!value.isString()) {
            refuse(key, required && value.isUndefined() ? "is missing" : "is not a text");
            return {};
        }
        return value.toString();
    }

    bool flag(const char* key) {
        const QJsonValue value = object_.value(QLatin1String(key));
        // Absent means false; a non-boolean is refused and toBool gives false for it.
        if (value.isUndefined()) {
            return false;
        }
        if (!value.isBool()) {
            refuse(key, "is not true or false");
        }
        return value.toBool();
    }

    QUrl url(const char* key) {
        // An absent or empty text gives an empty address, not a refusal; a written one must parse
        // strictly and be absolute.
        const QString written = text(key);
        if (written.isEmpty()) {
            return {};
        }
        const QUrl url(written, QUrl::StrictMode);
        if (!url.isValid() || url.isRelative()) {
            refuse(key, "is not an address");
            return {};
        }
        return url;
    }

    // A byte count: a whole number from 1 to 2^53.
    qint64 length(const char* key) {
        const QJsonValue value = object_.value(QLatin1String(key));
        if (value.isUndefined()) {
            return 0;
        }
        const double number = value.toDouble();
        if (!value.isDouble() || !(number >= 1.0 && number <= largestExactLength) ||
            std::floor(number) != number) {
            refuse(key, "is not a whole number from 1 to 2^53");
            return 0;
        }
        return static_cast<qint64>(number);
    }

    QStringList texts(const char* key) {
        const QJsonValue value = object_.value(QLatin1String(key));
        QStringList list;
        if (value.isUndefined()) {
            return list;
        }
        if (!value.isArray()) {
            refuse(key, "is not a list");
            return list;
        }
        for (const QJsonValue& entry : value.toArray()) {
            // One entry that is not a text refuses the key and drops the whole list, not just that
            // entry.
            if (!entry.isString()) {
                refuse(key, "holds something other than texts");
                return {};
            }
            list.append(entry.toString());
        }
        return list;
    }

    void refuse(const char* key, const char* why) {
        if (error.isEmpty()) {
            // For example key "url" with "is missing" gives "\"url\" is missing".
            error = QStringLiteral("\"%1\" %2").arg(QLatin1String(key), QLatin1String(why));
        }
    }

private:
    QJsonObject object_;
};

std::optional<UpdateItem> readItem(const QJsonObject& object, QString& error) {
    ItemReader reader(object);
    UpdateItem item;
    item.version = reader.text("version", true);
    item.build = reader.text("build", true);
    // Checked only when both were read as texts; the message names version when version fails,
    // otherwise build.
    if (reader.error.isEmpty() &&
        (!ReleaseManifest::isReleaseText(item.version) || !ReleaseManifest::isReleaseText(item.build))) {
        reader.refuse(ReleaseManifest::isReleaseText(item.version) ? "build" : "version",
                      "is not 1 to 64 characters without control characters");
    }
    item.critical = reader.flag("critical");
    item.informationOnly = reader.flag("informationOnly");
    item.informationUrl = reader.url("informationUrl");
    item.releaseNotesHtml = reader.text("releaseNotes");
    item.releaseNotesUrl = reader.url("releaseNotesUrl");
    item.downloadUrl = reader.url("url");
    item.length = reader.length("length");
    const QString signature = reader.text("signature");
    if (!signature.isEmpty()) {
        const auto decoded =
            QByteArray::fromBase64Encoding(signature.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) {
            item.signature = *decoded;
        } else {
            reader.refuse("signature", "is not base64");
        }
    }
    item.architectures = reader.texts("architectures");
    item.minimumSystem = reader.text("minimumGlibc");
    // An installable item needs both an address and a positive length; the address is named first
    // when both are missing, and only when no earlier field was refused.
    if (reader.error.isEmpty() && !item.informationOnly && (item.downloadUrl.isEmpty() || item.length <= 0)) {
        reader.refuse(item.downloadUrl.isEmpty() ? "url" : "length", "is missing");
    }
    if (!reader.error.isEmpty()) {
        error = reader.error;
        return std::nullopt;
    }
    return item;
}

} // namespace

// `error` may be null; then failures return none without a reason.
std::optional<QList<UpdateItem>> parseUpdateFeed(const QByteArray& json, QString* error) {
    const auto refuse = [error](const QString& why) -> std::optional<QList<UpdateItem>> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return refuse(QStringLiteral("it is not a JSON object"));
    }
    const QJsonValue items = document.object().value(QLatin1String("items"));
    if (!items.isArray()) {
        return refuse(QStringLiteral("it has no list \"items\""));
    }
    QList<UpdateItem> result;
    const QJsonArray array = items.toArray();
    for (qsizetype index = 0; index < array.size(); ++index) {
        // The default reason covers an entry that is not an object; readItem replaces it when the
        // object itself is refused. Positions count from 1, so the third entry reads "item 3:
        // ...".
        QString why = QStringLiteral("it is not an object");
        const auto item = array[index].isObject() ? readItem(array[index].toObject(), why) : std::nullopt;
        if (!item) {
            return refuse(QStringLiteral("item %1: ").arg(index + 1) + why);
        }
        result.append(*item);
    }
    return result;
}

QJsonObject updateFeedItem(const UpdateItem& item) {
    QJsonObject object{{QStringLiteral("version"), item.version},
                       {QStringLiteral("build"), item.build},
                       {QStringLiteral("critical"), item.critical},
                       {QStringLiteral("informationOnly"), item.informationOnly}};
    // Empty texts are left out, the same as an absent key to the reader; an empty signature
    // encodes to an empty text and is skipped too.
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
        // Written as a JSON number, the type the reader expects; every length up to 2^53 survives
        // the trip exactly.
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
    // The feed is the single object with "items", the shape parseUpdateFeed reads back.
    return QJsonDocument(QJsonObject{{QStringLiteral("items"), array}}).toJson();
}

} // namespace loomia::updates
