/*
 * Decides whether a backup's settings JSON declares compression or encryption. A strict
 * recursive-descent Parser walks the text with one position, checks every nested value but
 * records, for each top-level member, only whether its value counts as off.
 * wpressSettingsDeclareExtras first rejects invalid UTF-8, then answers true when any of the six
 * keys is present with a value that is not off. Malformed JSON or a top level that is not an
 * object answers false.
 */
#include "engine/WpressSettings.h"

#include "engine/Utf8.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace loomia {

namespace {

// The keys a backup uses to announce its extras, in the order examined.
constexpr std::array<std::string_view, 6> extraKeys = {"Compression", "Encryption", "compression",
                                                       "encryption",  "Encrypted",  "encrypted"};

// Deeper documents count as malformed; this also bounds the recursion.
constexpr int maximumDepth = 512;

// What the check needs to know of a value: whether it counts as "off".
using Verdict = bool;

// Lowercases ASCII letters only and leaves other bytes unchanged, so "FALSE" and "None" are off,
// while " false" (with a space) or "off" are not; an empty text is off too.
bool isOffText(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower.empty() || lower == "0" || lower == "false" || lower == "none" || lower == "null";
}

// A strict (RFC 8259) reader that keeps only the verdicts of the top-level
// object's members.  Any syntax error makes the whole document malformed.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // The members' verdicts (last occurrence wins), or nothing when the text
    // is not one JSON object.
    std::optional<std::map<std::string, Verdict>> topLevelObject() {
        // A UTF-8 byte order mark is skipped, but only at the very start.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") {
            pos_ = 3;
        }
        skipSpace();
        // An array or scalar at the top yields nothing, which the caller reads as no extras.
        if (peek() != '{') {
            return std::nullopt;
        }
        std::map<std::string, Verdict> members;
        // Only the top-level object gets the map; nested objects get nullptr, so their keys are
        // checked but never recorded.
        if (!object(1, &members)) {
            return std::nullopt;
        }
        skipSpace();
        // Trailing text such as "{} x" makes the document malformed.
        if (pos_ != text_.size()) {
            return std::nullopt;
        }
        return members;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;

    // Casting to unsigned char keeps bytes from 0x80 upwards positive; -1 marks the end, which
    // string() rejects as a control character and value() hands to number(), which rejects it.
    int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; }

    void skipSpace() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }

    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) {
            return false;
        }
        pos_ += word.size();
        return true;
    }

    // Parses one value; on success stores whether it counts as off.
    bool value(int depth, Verdict& off) {
        // The top object is depth 1 and each nested container adds one, so a value inside more
        // than 512 containers fails.
        if (depth > maximumDepth) {
            return false;
        }
        switch (peek()) {
        case '{':
            off = false;
            return object(depth + 1, nullptr);
        case '[':
            off = false;
            return array(depth + 1);
        case '"': {
            std::string decoded;
            if (!string(decoded)) {
                return false;
            }
            off = isOffText(decoded);
            return true;
        }
        // literal() matches the whole word: "tru" or "nul" fail.
        case 't':
            off = false; // true reads as 1
            return literal("true");
        case 'f':
            off = true; // false reads as 0
            return literal("false");
        case 'n':
            off = true;
            return literal("null");
        default:
            return number(off);
        }
    }

    // Assumes pos_ is on the '{'. A comma must be followed by a quoted key, so a trailing comma as
    // in {"a":1,} fails.
    bool object(int depth, std::map<std::string, Verdict>* members) {
        ++pos_; // '{'
        skipSpace();
        if (peek() == '}') {
            ++pos_;
            return true;
        }
        while (true) {
            skipSpace();
            std::string key;
            if (peek() != '"' || !string(key)) {
                return false;
            }
            skipSpace();
            if (peek() != ':') {
                return false;
            }
            ++pos_;
            skipSpace();
            Verdict off = false;
            if (!value(depth, off)) {
                return false;
            }
            // Assignment rather than insertion makes a duplicate key's last value win.
            if (members) {
                (*members)[key] = off;
            }
            skipSpace();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                return true;
            }
            return false;
        }
    }

    bool array(int depth) {
        ++pos_; // '['
        skipSpace();
        if (peek() == ']') {
            ++pos_;
            return true;
        }
        while (true) {
            skipSpace();
            Verdict ignored = false;
            if (!value(depth, ignored)) {
                return false;
            }
            skipSpace();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                return true;
            }
            return false;
        }
    }

    bool hex4(std::uint32_t& unit) {
        if (pos_ + 4 > text_.size()) {
            return false;
        }
        const char* first = text_.data() + pos_;
        // from_chars accepts both letter cases but no sign or "0x"; end must sit after all four
        // digits, so "12g4" fails.
        const auto [end, error] = std::from_chars(first, first + 4, unit, 16);
        if (error != std::errc() || end != first + 4) {
            return false;
        }
        pos_ += 4;
        return true;
    }

    // Code points never exceed 0x10FFFF, and escape() rejects unpaired surrogates, so only valid
    // scalar values are encoded.
    static void appendUtf8(std::string& out, std::uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool escape(std::string& out) {
        // pos_ is already past the backslash; a backslash at the end of the text peeks -1 and
        // fails in the default case.
        const int c = peek();
        ++pos_;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += static_cast<char>(c);
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u': {
            std::uint32_t unit = 0;
            if (!hex4(unit)) {
                return false;
            }
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return false; // a low surrogate without its high half
            }
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                std::uint32_t low = 0;
                if (!literal("\\u") || !hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                    return false;
                }
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(out, unit);
            return true;
        }
        default:
            return false;
        }
    }

    bool string(std::string& out) {
        ++pos_; // opening quote
        while (true) {
            const int c = peek();
            // Raw control characters are invalid inside a JSON string; they must be escaped.
            if (c < 0x20) { // also the end of the text
                return false;
            }
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c == '\\') {
                ++pos_;
                if (!escape(out)) {
                    return false;
                }
                continue;
            }
            // Bytes of 0x80 and above are copied as they are, one at a time; the caller has
            // already checked them as UTF-8.
            out += static_cast<char>(c);
            ++pos_;
        }
    }

    // A number is off exactly when its value is zero (so "0", "-0.0" and
    // "0e7" are off, as is a magnitude too small to represent).
    bool number(Verdict& off) {
        const std::size_t start = pos_;
        // The grammar is an optional minus, then either a lone '0' or digits starting with 1 to 9.
        // After a lone '0' parsing stops, so "01" leaves the '1' for the caller, which rejects it.
        if (peek() == '-') {
            ++pos_;
        }
        bool nonZeroDigit = false;
        auto digits = [&] {
            const std::size_t from = pos_;
            while (peek() >= '0' && peek() <= '9') {
                nonZeroDigit = nonZeroDigit || peek() != '0';
                ++pos_;
            }
            return pos_ - from;
        };
        // The leading zero is consumed without digits(), so it never marks the number as nonzero.
        if (peek() == '0') {
            ++pos_;
        } else if (digits() == 0) {
            return false;
        }
        if (peek() == '.') {
            ++pos_;
            if (digits() == 0) {
                return false;
            }
        }
        bool negativeExponent = false;
        if (peek() == 'e' || peek() == 'E') {
            ++pos_;
            if (peek() == '+' || peek() == '-') {
                negativeExponent = peek() == '-';
                ++pos_;
            }
            // Exponent digits must not count: without restoring the flag, "0e7" would look
            // nonzero.
            const bool mantissaNonZero = nonZeroDigit;
            if (digits() == 0) {
                return false;
            }
            nonZeroDigit = mantissaNonZero;
        }
        // A mantissa of only zeros, such as "-0.0", is off without converting.
        if (!nonZeroDigit) {
            off = true;
            return true;
        }
        double parsed = 0;
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        const auto result = std::from_chars(first, last, parsed);
        // from_chars reports a magnitude it cannot represent as out of range; the exponent's sign
        // tells which way, so 1e-400 reads as off and 1e400 as on.
        off = result.ec == std::errc::result_out_of_range ? negativeExponent : parsed == 0;
        return true;
    }
};

} // namespace

bool wpressSettingsDeclareExtras(std::string_view json) {
    // Checking the encoding first lets string() copy non-ASCII bytes without looking at them.
    if (!isValidUtf8(json)) {
        return false;
    }
    const std::optional<std::map<std::string, Verdict>> members = Parser(json).topLevelObject();
    if (!members) {
        return false;
    }
    // Lookup is case-sensitive, in extraKeys order. For example,
    // {"Compression":"none","encrypted":true} returns true through "encrypted", while a document
    // where every key present is off returns false.
    for (std::string_view key : extraKeys) {
        const auto found = members->find(std::string(key));
        // A verdict of false means the value is not off, so this key declares an extra.
        if (found != members->end() && !found->second) {
            return true;
        }
    }
    return false;
}

} // namespace loomia
