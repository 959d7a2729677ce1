/*
 * Keeps the settings in an ordered map of variants guarded by one mutex. Every read goes through
 * read<T>, which gives none for a missing key or one holding another type. Every write and erase
 * goes through one lock, and each also appends its key to the write log, even when the value is
 * unchanged or the key was absent.
 */
#include "platform/MemorySettingsStore.h"

namespace loomia {

template <class T> std::optional<T> MemorySettingsStore::read(std::string_view key) const {
    std::lock_guard lock(mutex_);
    // The map's transparent comparator lets a string_view key be looked up without building a
    // string.
    auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    // A key holding a string read as a boolean gives none rather than a converted value.
    if (const T* value = std::get_if<T>(&found->second)) {
        return *value;
    }
    return std::nullopt;
}

bool MemorySettingsStore::has(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

std::optional<bool> MemorySettingsStore::boolean(std::string_view key) const {
    return read<bool>(key);
}

std::optional<std::string> MemorySettingsStore::string(std::string_view key) const {
    return read<std::string>(key);
}

std::optional<SettingsBytes> MemorySettingsStore::bytes(std::string_view key) const {
    return read<SettingsBytes>(key);
}

bool MemorySettingsStore::empty() const {
    std::lock_guard lock(mutex_);
    return values_.empty();
}

std::vector<std::string> MemorySettingsStore::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

void MemorySettingsStore::clearWrites() {
    std::lock_guard lock(mutex_);
    writes_.clear();
}

void MemorySettingsStore::write(std::string_view key, Value value) {
    std::lock_guard lock(mutex_);
    // insert_or_assign replaces both the value and its type, so a bool key can become a string.
    values_.insert_or_assign(std::string(key), std::move(value));
    writes_.emplace_back(key);
}

void MemorySettingsStore::writeBoolean(std::string_view key, bool value) {
    write(key, value);
}

void MemorySettingsStore::writeString(std::string_view key, std::string_view value) {
    // The view is copied into a std::string so the stored variant owns its text.
    write(key, std::string(value));
}

void MemorySettingsStore::writeBytes(std::string_view key, const SettingsBytes& value) {
    write(key, value);
}

void MemorySettingsStore::erase(std::string_view key) {
    std::lock_guard lock(mutex_);
    if (auto found = values_.find(key); found != values_.end()) {
        values_.erase(found);
    }
    // Removing a key that was never set is logged too, so a test still sees the call.
    writes_.emplace_back(key);
}

} // namespace loomia
