#pragma once

#include "platform/SettingsStore.h"

#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace loomia {

// A settings store held in memory, for tests.  It records every key written
// or removed, in order, so tests can tell a write of the same value from no
// write at all.
class MemorySettingsStore final : public SettingsStore {
public:
    using Value = std::variant<bool, std::string, SettingsBytes>;

    bool has(std::string_view key) const override;
    std::optional<bool> boolean(std::string_view key) const override;
    std::optional<std::string> string(std::string_view key) const override;
    std::optional<SettingsBytes> bytes(std::string_view key) const override;

    bool empty() const;
    // Every key written or removed since construction (or the last clear).
    std::vector<std::string> writes() const;
    void clearWrites();

protected:
    void writeBoolean(std::string_view key, bool value) override;
    void writeString(std::string_view key, std::string_view value) override;
    void writeBytes(std::string_view key, const SettingsBytes& value) override;
    void erase(std::string_view key) override;

private:
    template <class T> std::optional<T> read(std::string_view key) const;
    void write(std::string_view key, Value value);

    mutable std::mutex mutex_;
    std::map<std::string, Value, std::less<>> values_;
    std::vector<std::string> writes_;
};

} // namespace loomia
