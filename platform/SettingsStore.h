#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomia {

using SettingsBytes = std::vector<std::uint8_t>;

// The persistent key-value store of the user's settings.  Reads give none
// when the key is missing or holds another type.  Writes never report
// failure: a setting that cannot be stored is simply not kept.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual bool has(std::string_view key) const = 0;
    virtual std::optional<bool> boolean(std::string_view key) const = 0;
    virtual std::optional<std::string> string(std::string_view key) const = 0;
    virtual std::optional<SettingsBytes> bytes(std::string_view key) const = 0;

    // Separate entry points per type keep a string literal from binding to
    // the bool overload.
    void set(std::string_view key, bool value) { writeBoolean(key, value); }
    void set(std::string_view key, std::string_view value) { writeString(key, value); }
    void set(std::string_view key, const char* value) { writeString(key, value); }
    void set(std::string_view key, const SettingsBytes& value) { writeBytes(key, value); }
    void remove(std::string_view key) { erase(key); }

protected:
    virtual void writeBoolean(std::string_view key, bool value) = 0;
    virtual void writeString(std::string_view key, std::string_view value) = 0;
    virtual void writeBytes(std::string_view key, const SettingsBytes& value) = 0;
    virtual void erase(std::string_view key) = 0;
};

} // namespace loomia
