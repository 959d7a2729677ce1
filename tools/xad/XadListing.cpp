#include "tools/xad/XadListing.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <stdexcept>

namespace loomia::xad {

namespace {

using Json = nlohmann::json;

template <typename T> std::optional<T> number(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) {
        return std::nullopt;
    }
    return it->get<T>();
}

bool flag(const Json& object, const char* key) {
    return number<long long>(object, key).value_or(0) != 0;
}

// A Unix mode when the archive recorded one: lsar names it for some formats;
// RAR 5 keeps it as the attributes of entries made on Unix hosts.
std::optional<std::uint32_t> posixMode(const Json& object) {
    if (auto mode = number<std::uint32_t>(object, "XADPosixPermissions")) {
        return mode;
    }
    if (number<int>(object, "RAR5OS") == 1) {
        return number<std::uint32_t>(object, "RAR5Attributes");
    }
    return std::nullopt;
}

std::optional<std::uint32_t> crc(const Json& object) {
    if (auto value = number<std::uint32_t>(object, "RAR5CRC32")) {
        return value;
    }
    return number<std::uint32_t>(object, "RARCRC32");
}

} // namespace

bool XadListing::anyEncrypted() const {
    for (const XadEntry& entry : entries) {
        if (entry.encrypted) {
            return true;
        }
    }
    return false;
}

std::optional<std::time_t> parseXadDate(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offset = 0;
    const std::string copy(text);
    if (std::sscanf(copy.c_str(), "%d-%d-%d %d:%d:%d %d", &year, &month, &day, &hour, &minute, &second,
                    &offset) != 7) {
        return std::nullopt;
    }
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    const int offsetSeconds = (offset / 100) * 3600 + (offset % 100) * 60;
    return ::timegm(&parts) - offsetSeconds;
}

XadListing parseLsarJson(std::string_view json) {
    const Json root = Json::parse(json, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        throw std::runtime_error("not an lsar listing");
    }
    XadListing listing;
    listing.error = number<int>(root, "lsarError");
    if (const auto properties = root.find("lsarProperties");
        properties != root.end() && properties->is_object()) {
        if (const auto volumes = properties->find("XADVolumes");
            volumes != properties->end() && volumes->is_array()) {
            for (const Json& volume : *volumes) {
                if (volume.is_string()) {
                    listing.volumes.push_back(volume.get<std::string>());
                }
            }
        }
    }
    const auto contents = root.find("lsarContents");
    if (contents == root.end() || !contents->is_array()) {
        if (!listing.error) {
            throw std::runtime_error("not an lsar listing");
        }
        return listing;
    }
    if (const auto it = root.find("lsarFormatName"); it != root.end() && it->is_string()) {
        listing.formatName = it->get<std::string>();
    }
    for (const Json& item : *contents) {
        if (!item.is_object()) {
            continue;
        }
        XadEntry entry;
        if (const auto it = item.find("XADFileName"); it != item.end() && it->is_string()) {
            entry.name = it->get<std::string>();
        }
        entry.isDirectory = flag(item, "XADIsDirectory");
        entry.size = number<std::uint64_t>(item, "XADFileSize").value_or(0);
        entry.packedSize = number<std::uint64_t>(item, "XADCompressedSize").value_or(0);
        if (const auto it = item.find("XADLastModificationDate"); it != item.end() && it->is_string()) {
            entry.modified = parseXadDate(it->get<std::string>());
        }
        entry.encrypted = flag(item, "XADIsEncrypted");
        entry.crc = crc(item);
        entry.posixMode = posixMode(item);
        if (const auto it = item.find("XADCompressionName"); it != item.end() && it->is_string()) {
            entry.method = it->get<std::string>();
        }
        listing.entries.push_back(std::move(entry));
    }
    return listing;
}

} // namespace loomia::xad
