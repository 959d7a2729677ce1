#pragma once

#include "platform/SettingsStore.h"

#include <QSettings>

#include <memory>
#include <mutex>

namespace loomia {

// The user's settings in QSettings: organization and application "Loomia"
// ($XDG_CONFIG_HOME/Loomia/Loomia.conf), or a given file.  Every write is
// synced at once, so a setting survives a crash right after it was made.
//
// The file keeps byte values typed, but texts and Booleans both come back
// as text once the file was re-read: a Boolean is read from "true"/"false".
class QtSettingsStore final : public SettingsStore {
public:
    QtSettingsStore();
    // An INI file of its own (tests, portable setups).
    explicit QtSettingsStore(const QString& file);

    bool has(std::string_view key) const override;
    std::optional<bool> boolean(std::string_view key) const override;
    std::optional<std::string> string(std::string_view key) const override;
    std::optional<SettingsBytes> bytes(std::string_view key) const override;

protected:
    void writeBoolean(std::string_view key, bool value) override;
    void writeString(std::string_view key, std::string_view value) override;
    void writeBytes(std::string_view key, const SettingsBytes& value) override;
    void erase(std::string_view key) override;

private:
    QVariant value(std::string_view key) const;
    void write(std::string_view key, const QVariant& value);

    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace loomia
