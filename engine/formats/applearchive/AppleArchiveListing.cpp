/*
 * Turns the JSON listing of the Apple Archive tool into archive entries. The whole output is
 * parsed once, and its top level must be an array of objects. Each object with a non-empty string
 * "PAT" becomes one row. Two helpers convert the numeric fields, unsignedValue for the size and
 * localTime for the modification time; each gives an empty result instead of throwing on a value
 * it cannot use.
 */
#include "engine/formats/applearchive/AppleArchiveListing.h"

#include "engine/ArchiveFailure.h"
#include "engine/text/Json.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <optional>

namespace loomia {

namespace {

// A JSON number as a byte count.  Integers are read exactly; other numbers
// are truncated.  Negative and out-of-range values give no size rather than
// a wrapped-around one.
std::optional<std::uint64_t> unsignedValue(const JsonValue::Number& number) {
    // Exact path first: plain digits that fit 64 bits are taken as written, while "-5", "12.0" or
    // "1e3" fail here because from_chars refuses the sign or stops early.
    const std::string& text = number.text;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size()) {
        return value;
    }
    double real = 0;
    try {
        real = std::stod(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Only values that truncate into 0 to 2^64 - 1 pass: "-0.5" gives 0, "1e3" gives 1000, and
    // "-1" or "1e20" give no size.
    if (!std::isfinite(real) || real <= -1.0 || real >= 18446744073709551616.0) {
        return std::nullopt;
    }
    return real < 0 ? 0 : static_cast<std::uint64_t>(real);
}

std::string localTime(const JsonValue::Number& number) {
    double seconds = 0;
    try {
        seconds = std::stod(number.text);
    } catch (const std::exception&) {
        return {};
    }
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) {
        return {};
    }
    // Rounds down rather than toward zero, so -1.5 seconds become -2, the second in which that
    // moment falls.
    const auto time = static_cast<std::time_t>(std::floor(seconds));
    std::tm parts{};
    if (!::localtime_r(&time, &parts)) {
        return {};
    }
    char text[64];
    // strftime returns 0 when the text does not fit the 64 bytes, which then yields an empty
    // string.
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(text, length);
}

} // namespace

std::vector<ArchiveEntry> parseAppleArchiveListing(std::string_view output) {
    const JsonValue document = parseJson(output);
    const JsonValue::Array* items = document.array();
    if (!items) {
        throw ArchiveFailure("Die Inhaltsliste konnte nicht gelesen werden.");
    }
    // Every item is checked before any row is formed, so one non-object fails the whole listing
    // instead of giving part of it.
    for (const JsonValue& item : *items) {
        if (!item.object()) {
            throw ArchiveFailure("Die Inhaltsliste konnte nicht gelesen werden.");
        }
    }
    std::vector<ArchiveEntry> rows;
    for (const JsonValue& item : *items) {
        const JsonValue::Object& object = *item.object();
        const auto field = [&object](std::string_view key) -> const JsonValue* {
            const auto it = object.find(key);
            return it == object.end() ? nullptr : &it->second;
        };
        const JsonValue* path = field("PAT");
        if (!path || !path->string() || path->string()->empty()) {
            continue;
        }
        const JsonValue* type = field("TYP");
        // Only the exact string "D" marks a folder; a missing or non-string TYP means a file.
        const bool isDirectory = type && type->string() && *type->string() == "D";
        const JsonValue* size = field("DAT");
        const JsonValue* modified = field("MTM");
        // A DAT or MTM that is absent or not a number gives no size and an empty time rather than
        // dropping the row.
        rows.emplace_back(*path->string(), isDirectory,
                          size && size->number() ? unsignedValue(*size->number()) : std::nullopt,
                          modified && modified->number() ? localTime(*modified->number()) : std::string());
    }
    return rows;
}

} // namespace loomia
