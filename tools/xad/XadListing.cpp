#include "tools/xad/XadListing.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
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

namespace {

std::string_view trimLeft(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    return text;
}

// "6 bytes", or "3.00 MB (3000000 bytes)".
std::uint64_t byteCount(std::string_view value) {
    if (const auto open = value.rfind('('); open != std::string_view::npos) {
        value.remove_prefix(open + 1);
    }
    std::uint64_t count = 0;
    for (char c : value) {
        if (c < '0' || c > '9') {
            break;
        }
        count = count * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return count;
}

// An entry being read, with the RAR 5 host and attributes that give its mode.
struct VerboseEntry {
    XadEntry entry;
    int hostOs = -1;
    std::optional<std::uint32_t> attributes;
};

void applyProperty(VerboseEntry& pending, std::string_view key, std::string_view value) {
    XadEntry& entry = pending.entry;
    if (key == "Name") {
        entry.name = std::string(value);
    } else if (key == "Size") {
        entry.size = byteCount(value);
    } else if (key == "Compressed size") {
        entry.packedSize = byteCount(value);
    } else if (key == "Is a directory") {
        entry.isDirectory = value == "Yes";
    } else if (key == "Is encrypted") {
        entry.encrypted = value == "Yes";
    } else if (key == "Last modified") {
        entry.modified = parseXadDate(value);
    } else if (key == "Compression type") {
        entry.method = std::string(value);
    } else if (key == "RAR5CRC32" || key == "RARCRC32") {
        entry.crc = static_cast<std::uint32_t>(std::strtoul(std::string(value).c_str(), nullptr, 0));
    } else if (key == "RAR5OS") {
        pending.hostOs = std::atoi(std::string(value).c_str());
    } else if (key == "RAR5Attributes") {
        pending.attributes =
            static_cast<std::uint32_t>(std::strtoul(std::string(value).c_str(), nullptr, 10));
    }
}

} // namespace

XadListing parseLsarVerbose(std::string_view text) {
    XadListing listing;
    VerboseEntry pending;
    bool inEntry = false;
    auto flush = [&] {
        if (inEntry && !pending.entry.name.empty()) {
            if (pending.hostOs == 1) {
                pending.entry.posixMode = pending.attributes;
            }
            listing.entries.push_back(std::move(pending.entry));
        }
        pending = VerboseEntry{};
        inEntry = false;
    };
    bool first = true;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (first) {
            // "archive.rar: RAR 5"
            first = false;
            if (const auto at = line.rfind(": "); at != std::string_view::npos) {
                listing.formatName = std::string(line.substr(at + 2));
            }
            continue;
        }
        if (!line.starts_with(' ')) {
            flush();
            inEntry = true;
            continue;
        }
        // Properties sit two blanks in; deeper lines continue a value.
        if (!inEntry || !line.starts_with("  ") || line.substr(2).starts_with(' ')) {
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        applyProperty(pending, line.substr(2, colon - 2), trimLeft(line.substr(colon + 1)));
    }
    flush();
    return listing;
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
