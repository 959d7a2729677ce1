/*
 * Describes archive entries for the browser as a type label, an icon, a size text and a
 * modification text. The type comes from the Qt MIME database, looked up by a made-up file name
 * that carries only the entry's extension. Names without a usable extension get no type and fall
 * back to the generic label and icons. Icons are made once per type key and kept in a process-wide
 * cache.
 */
#include "ui/browser/EntryKind.h"

#include "model/ArchiveModel.h"
#include "ui/style/GlassPalette.h"
#include "ui/style/SymbolIcon.h"

#include <QHash>
#include <QLocale>
#include <QMimeDatabase>

#include <limits>

namespace loomia::EntryKind {

namespace {

const QString dash = QStringLiteral("—");

// The part after the last dot, when there is one after the first character.
QString extension(const ArchiveEntry& entry) {
    const QString name = QString::fromStdString(entry.name());
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot > 0 rules out a leading dot and the second test a trailing one: "a.tar.gz" gives "gz",
    // while ".profile" and "notes." give nothing.
    return dot > 0 && dot + 1 < name.size() ? name.mid(dot + 1) : QString();
}

QLocale locale(const QString& language) {
    // Only "en" selects English; any other code, the empty one included, formats in German.
    return QLocale(language == QStringLiteral("en") ? QLocale::English : QLocale::German);
}

std::optional<QMimeType> mimeType(const ArchiveEntry& entry) {
    const QString ext = extension(entry);
    if (ext.isEmpty()) {
        return std::nullopt;
    }
    static const QMimeDatabase database;
    // The "x." prefix makes only the extension count; the static database is built on the first
    // call and reused after that.
    const QList<QMimeType> types = database.mimeTypesForFileName(QStringLiteral("x.") + ext);
    // A default type is the database's answer for a name it does not know, so it counts as no type
    // at all.
    if (types.isEmpty() || !types.front().isValid() || types.front().isDefault()) {
        return std::nullopt;
    }
    return types.front();
}

QIcon themed(const QStringList& names, const QString& symbol) {
    for (const QString& name : names) {
        // Empty names are skipped, since a type may have no icon name; the first name the theme
        // knows wins, otherwise the symbol is drawn.
        if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
            return QIcon::fromTheme(name);
        }
    }
    return SymbolIcon::icon(symbol, GlassPalette::secondaryText());
}

} // namespace

QString typeLabel(const ArchiveEntry& entry, const ArchiveModel& model) {
    const std::optional<QMimeType> type = mimeType(entry);
    if (type) {
        // The database describes types in the default locale's language;
        // the interface's language may differ from the system's.
        const QLocale previous;
        QLocale::setDefault(locale(QString::fromStdString(model.language.get())));
        const QString comment = type->comment();
        QLocale::setDefault(previous);
        if (!comment.isEmpty()) {
            return comment;
        }
    }
    return QString::fromStdString(model.tr("Datei"));
}

QIcon icon(const ArchiveEntry& entry) {
    static QHash<QString, QIcon> cache;
    const std::optional<QMimeType> type = entry.isDirectory ? std::nullopt : mimeType(entry);
    // Directories share "/folder", typed files use their MIME name, and untyped files share the
    // empty key; the leading slash keeps the folder key apart from every MIME name.
    const QString key = entry.isDirectory ? QStringLiteral("/folder") : type ? type->name() : QString();
    if (const auto found = cache.constFind(key); found != cache.cend()) {
        return *found;
    }
    QIcon made;
    if (entry.isDirectory) {
        made = themed({QStringLiteral("folder")}, QStringLiteral("folder"));
    } else if (type) {
        made = themed({type->iconName(), type->genericIconName(), QStringLiteral("text-x-generic")},
                      QStringLiteral("doc.text"));
    } else {
        made = themed({QStringLiteral("application-octet-stream"), QStringLiteral("text-x-generic")},
                      QStringLiteral("doc.text"));
    }
    cache.insert(key, made);
    return made;
}

QString sizeText(const ArchiveEntry& entry, const QString& language) {
    if (entry.isDirectory || !entry.size) {
        return dash;
    }
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<qint64>::max());
    // formattedDataSize takes a signed count, so larger sizes are clamped to its maximum; a
    // missing size shows the dash, but a size of zero is still formatted.
    const auto bytes = static_cast<qint64>(std::min(*entry.size, largest));
    return locale(language).formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString modifiedText(const ArchiveEntry& entry) {
    if (entry.modified.empty()) {
        return dash;
    }
    return QString::fromStdString(entry.modified).left(16);
}

} // namespace loomia::EntryKind
