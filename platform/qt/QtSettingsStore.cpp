/*
 * Keeps settings in one QSettings object guarded by a mutex, so calls from several threads take
 * turns. Readers fetch a QVariant and accept it only in the expected type; a Boolean is also
 * accepted as the text "true" or "false". Writers convert the value to a QVariant and sync after
 * each change.
 */
#include "platform/qt/QtSettingsStore.h"

namespace loomia {

namespace {

// Keys and string values are read as UTF-8, and the explicit length means the view need not end in
// a NUL.
QString qtKey(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

} // namespace

// With organization and application names, QSettings chooses the platform's default place and
// format.
QtSettingsStore::QtSettingsStore() : settings_(std::make_unique<QSettings>("Loomia", "Loomia")) {}

QtSettingsStore::QtSettingsStore(const QString& file)
    : settings_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

QVariant QtSettingsStore::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return settings_->value(qtKey(key));
}

bool QtSettingsStore::has(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return settings_->contains(qtKey(key));
}

std::optional<bool> QtSettingsStore::boolean(std::string_view key) const {
    const QVariant stored = value(key);
    // A value written in this session is still typed Bool; after the file is re-read it arrives as
    // text.
    if (stored.typeId() == QMetaType::Bool) {
        return stored.toBool();
    }
    if (stored.typeId() == QMetaType::QString) {
        if (stored.toString() == QLatin1String("true")) {
            return true;
        }
        if (stored.toString() == QLatin1String("false")) {
            return false;
        }
    }
    // A missing key gives an invalid QVariant and ends here, as does any other text, such as
    // "yes".
    return std::nullopt;
}

std::optional<std::string> QtSettingsStore::string(std::string_view key) const {
    const QVariant stored = value(key);
    // Only text counts, so a Boolean still typed Bool in this session gives none here.
    if (stored.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return stored.toString().toStdString();
}

std::optional<SettingsBytes> QtSettingsStore::bytes(std::string_view key) const {
    const QVariant stored = value(key);
    // Byte values keep their type in the file, so anything else, text included, gives none.
    if (stored.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    const QByteArray data = stored.toByteArray();
    return SettingsBytes(data.begin(), data.end());
}

void QtSettingsStore::write(std::string_view key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    settings_->setValue(qtKey(key), value);
    settings_->sync();
}

void QtSettingsStore::writeBoolean(std::string_view key, bool value) {
    write(key, value);
}

void QtSettingsStore::writeString(std::string_view key, std::string_view value) {
    write(key, qtKey(value));
}

void QtSettingsStore::writeBytes(std::string_view key, const SettingsBytes& value) {
    write(key, QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())));
}

void QtSettingsStore::erase(std::string_view key) {
    std::lock_guard lock(mutex_);
    settings_->remove(qtKey(key));
    settings_->sync();
}

} // namespace loomia
