/*
 * Turns lsar's output into an XadListing, either from its JSON form or from its verbose text form.
 * Small helpers look up a JSON member and read it as a number, string or flag, giving nothing when
 * the key is absent or of the wrong kind. parseLsarVerbose walks the text line by line, gathering
 * each entry's properties in a VerboseEntry and pushing the entry when the next one begins. Both
 * parsers read modification times with parseXadDate.
 */
#include "tools/xad/XadListing.h"

#include "engine/text/Json.h"

#include <charconv>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace loomia::xad {

namespace {

using Object = JsonValue::Object;

const JsonValue* member(const Object& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &it->second;
}

// Parses the number's own text with from_chars, so a value that does not fit T, or has a fraction
// or a sign T cannot take, gives nothing. For example, "4294967296" fails for std::uint32_t, and
// "1.5" fails because the parse stops before the end.
template <typename T> std::optional<T> number(const Object& object, std::string_view key) {
    const JsonValue* value = member(object, key);
    const JsonValue::Number* number = value ? value->number() : nullptr;
    if (!number) {
        return std::nullopt;
    }
    T result{};
    const auto [end, error] =
        std::from_chars(number->text.data(), number->text.data() + number->text.size(), result);
    if (error != std::errc() || end != number->text.data() + number->text.size()) {
        return std::nullopt;
    }
    return result;
}

std::optional<std::string> text(const Object& object, std::string_view key) {
    const JsonValue* value = member(object, key);
    const std::string* string = value ? value->string() : nullptr;
    return string ? std::optional<std::string>(*string) : std::nullopt;
}

// Missing or unreadable numbers count as false, so only a nonzero integer sets the flag.
bool flag(const Object& object, std::string_view key) {
    return number<long long>(object, key).value_or(0) != 0;
}

// A Unix mode when the archive recorded one: lsar names it for some formats;
// RAR 5 keeps it as the attributes of entries made on Unix hosts.
std::optional<std::uint32_t> posixMode(const Object& object) {
    if (auto mode = number<std::uint32_t>(object, "XADPosixPermissions")) {
        return mode;
    }
    // In RAR 5 listings host 1 is Unix; attributes from other hosts are not modes.
    if (number<int>(object, "RAR5OS") == 1) {
        return number<std::uint32_t>(object, "RAR5Attributes");
    }
    return std::nullopt;
}

std::optional<std::uint32_t> crc(const Object& object) {
    // The RAR 5 checksum is preferred; older RAR entries name theirs RARCRC32.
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
    long year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offset = 0;
    const std::string copy(text);
    // Expects year-month-day, hour:minute:second and a zone offset written as one signed HHMM
    // number. Fewer than seven fields give nothing.
    if (std::sscanf(copy.c_str(), "%ld-%ld-%ld %ld:%ld:%ld %ld", &year, &month, &day, &hour, &minute, &second,
                    &offset) != 7) {
        return std::nullopt;
    }
    // Fields out of range are no date (and their sums could overflow).
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60 || offset < -2400 || offset > 2400) {
        return std::nullopt;
    }
    std::tm parts{};
    parts.tm_year = static_cast<int>(year - 1900);
    parts.tm_mon = static_cast<int>(month - 1);
    parts.tm_mday = static_cast<int>(day);
    parts.tm_hour = static_cast<int>(hour);
    parts.tm_min = static_cast<int>(minute);
    parts.tm_sec = static_cast<int>(second);
    // For +0130 this is 1*3600 + 30*60 = 5400 seconds. For -0130 it is -5400, since integer
    // division and remainder both keep the sign.
    const long offsetSeconds = (offset / 100) * 3600 + (offset % 100) * 60;
    // timegm reads the fields as UTC, and subtracting the offset turns a time east of UTC back to
    // UTC. A day past the month's end, such as the 31st of April, is normalised by timegm rather
    // than refused.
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
    // The count in parentheses wins when present, so "3.00 MB (3000000 bytes)" gives 3000000 and
    // "6 bytes" gives 6. Digits stop at the first other character.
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
    // -1 means no RAR5OS line was seen; only host 1 turns the attributes into a mode.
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
        // Base 0 accepts hex with 0x, octal with a leading 0, or decimal; unparsable text gives 0.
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
        // Entries without a name are dropped. The mode is set only here, since host and attributes
        // may have been read in either order.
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
            // The format is taken from after the last ": ", so an archive path containing ": "
            // does not cut it short.
            if (const auto at = line.rfind(": "); at != std::string_view::npos) {
                listing.formatName = std::string(line.substr(at + 2));
            }
            continue;
        }
        // An unindented line starts the next entry. Its own text is not used; the name comes from
        // the Name property.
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
        // The value is everything after the first colon with leading blanks removed, so values
        // keep any colons of their own.
        applyProperty(pending, line.substr(2, colon - 2), trimLeft(line.substr(colon + 1)));
    }
    // The last entry has no unindented line after it, so it is pushed here.
    flush();
    return listing;
}

XadListing parseLsarJson(std::string_view json) {
    JsonValue document;
    try {
        document = parseJson(json);
    } catch (const JsonError&) {
        throw std::runtime_error("not an lsar listing");
    }
    const Object* root = document.object();
    if (!root) {
        throw std::runtime_error("not an lsar listing");
    }
    XadListing listing;
    // A reported lsarError is kept together with whatever entries were read, and the caller
    // decides what it means.
    listing.error = number<int>(*root, "lsarError");
    if (const JsonValue* properties = member(*root, "lsarProperties"); properties && properties->object()) {
        if (const JsonValue* volumes = member(*properties->object(), "XADVolumes");
            volumes && volumes->array()) {
            for (const JsonValue& volume : *volumes->array()) {
                if (const std::string* name = volume.string()) {
                    listing.volumes.push_back(*name);
                }
            }
        }
    }
    const JsonValue* contents = member(*root, "lsarContents");
    if (!contents || !contents->array()) {
        // Without contents, the document counts as a listing only if it names an error; it then
        // comes back with no entries.
        if (!listing.error) {
            throw std::runtime_error("not an lsar listing");
        }
        return listing;
    }
    if (auto format = text(*root, "lsarFormatName")) {
        listing.formatName = *format;
    }
    for (const JsonValue& value : *contents->array()) {
        const Object* item = value.object();
        if (!item) {
            continue;
        }
        XadEntry entry;
        // A missing name becomes empty, and unlike in the verbose parser, such entries are kept.
        entry.name = text(*item, "XADFileName").value_or("");
        entry.isDirectory = flag(*item, "XADIsDirectory");
        entry.size = number<std::uint64_t>(*item, "XADFileSize").value_or(0);
        entry.packedSize = number<std::uint64_t>(*item, "XADCompressedSize").value_or(0);
        if (auto date = text(*item, "XADLastModificationDate")) {
            entry.modified = parseXadDate(*date);
        }
        entry.encrypted = flag(*item, "XADIsEncrypted");
        entry.crc = crc(*item);
        entry.posixMode = posixMode(*item);
        if (auto method = text(*item, "XADCompressionName")) {
            entry.method = *method;
        }
        listing.entries.push_back(std::move(entry));
    }
    return listing;
}

} // namespace loomia::xad
