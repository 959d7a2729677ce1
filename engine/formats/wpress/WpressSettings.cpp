#include "engine/formats/wpress/WpressSettings.h"

#include "engine/text/Json.h"
#include "engine/text/Utf8.h"

#include <array>
#include <charconv>
#include <string>

namespace loomia {

namespace {

// The keys a backup uses to announce its extras, in the order examined.
constexpr std::array<std::string_view, 6> extraKeys = {"Compression", "Encryption", "compression",
                                                       "encryption",  "Encrypted",  "encrypted"};

bool isOffText(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower.empty() || lower == "0" || lower == "false" || lower == "none" || lower == "null";
}

// A number is off exactly when its value is zero, so "0", "-0.0" and "0e7"
// are off, as is a magnitude too small to represent.
bool isZeroNumber(std::string_view text) {
    const auto exponent = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, exponent);
    if (mantissa.find_first_of("123456789") == std::string_view::npos) {
        return true;
    }
    double parsed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (result.ec == std::errc::result_out_of_range) {
        return exponent != std::string_view::npos && exponent + 1 < text.size() && text[exponent + 1] == '-';
    }
    return parsed == 0;
}

bool isOff(const JsonValue& value) {
    if (std::holds_alternative<std::nullptr_t>(value.value)) {
        return true;
    }
    if (const bool* flag = std::get_if<bool>(&value.value)) {
        return !*flag;
    }
    if (const auto* number = value.number()) {
        return isZeroNumber(number->text);
    }
    if (const auto* text = value.string()) {
        return isOffText(*text);
    }
    return false; // arrays and objects never count as off
}

} // namespace

bool wpressSettingsDeclareExtras(std::string_view json) {
    if (!isValidUtf8(json)) {
        return false;
    }
    if (json.substr(0, 3) == "\xEF\xBB\xBF") {
        json.remove_prefix(3);
    }
    JsonValue document;
    try {
        document = parseJson(json);
    } catch (const JsonError&) {
        return false; // malformed settings are accepted unchecked
    }
    const JsonValue::Object* members = document.object();
    if (!members) {
        return false;
    }
    for (std::string_view key : extraKeys) {
        const auto found = members->find(key);
        if (found != members->end() && !isOff(found->second)) {
            return true;
        }
    }
    return false;
}

} // namespace loomia
