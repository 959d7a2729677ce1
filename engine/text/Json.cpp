/*
 * Turns JSON text into a JsonValue, and byte strings into quoted JSON string literals. A
 * single-use recursive-descent Parser moves one byte offset through the text and picks each
 * value's kind from its first character. Objects and arrays recurse with a depth count. Numbers
 * are kept as their source text, and strings are unescaped into UTF-8. Every syntax error throws a
 * JsonError naming the byte offset. For the other direction, appendQuotedJson takes plain ASCII
 * whole and otherwise repairs invalid UTF-8 before escaping, and quoteJson wraps it into a fresh
 * string.
 */
#include "engine/text/Json.h"

#include "engine/text/Utf8.h"

#include <cstdio>

#include <cstdint>

namespace loomia {

namespace {

// Deep enough for any listing; a hostile input cannot exhaust the stack.
constexpr int maximumDepth = 256;

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // The whole text must be one value, with only whitespace around it: "1 2" parses 1, skips the
    // space and fails with "unexpected text after the value at byte 2".
    JsonValue document() {
        skipSpace();
        JsonValue value = parseValue(0);
        skipSpace();
        if (pos_ != text_.size()) {
            fail("unexpected text after the value");
        }
        return value;
    }

private:
    // The offset is wherever pos_ stands when the check fails, which can be past the offending
    // byte: hexQuad and parseString have already stepped over the character they reject.
    [[noreturn]] void fail(const std::string& what) const {
        throw JsonError("JSON: " + what + " at byte " + std::to_string(pos_));
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }

    void skipSpace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
            ++pos_;
        }
    }

    void expectWord(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) {
            fail("invalid literal");
        }
        pos_ += word.size();
    }

    // The top value has depth 0 and each container adds one, so 257 nested '[' parse (the
    // innermost at depth 256) and a 258th fails. Anything the switch does not recognise, end of
    // input included (peek gives '\0'), falls to parseNumber, which reports "value expected".
    JsonValue parseValue(int depth) {
        if (depth > maximumDepth) {
            fail("nesting too deep");
        }
        switch (peek()) {
        case '{':
            return JsonValue{parseObject(depth)};
        case '[':
            return JsonValue{parseArray(depth)};
        case '"':
            return JsonValue{parseString()};
        case 't':
            expectWord("true");
            return JsonValue{true};
        case 'f':
            expectWord("false");
            return JsonValue{false};
        case 'n':
            expectWord("null");
            return JsonValue{nullptr};
        default:
            return JsonValue{parseNumber()};
        }
    }

    // A repeated key keeps its last value through insert_or_assign. A trailing comma, as in
    // {"a":1,}, loops back and fails with "object key expected".
    JsonValue::Object parseObject(int depth) {
        JsonValue::Object object;
        ++pos_; // {
        skipSpace();
        if (peek() == '}') {
            ++pos_;
            return object;
        }
        for (;;) {
            skipSpace();
            if (peek() != '"') {
                fail("object key expected");
            }
            std::string key = parseString();
            skipSpace();
            if (peek() != ':') {
                fail("':' expected");
            }
            ++pos_;
            skipSpace();
            object.insert_or_assign(std::move(key), parseValue(depth + 1));
            skipSpace();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == '}') {
                ++pos_;
                return object;
            }
            fail("',' or '}' expected");
        }
    }

    // In [1,] the comma loops back to parseValue, which finds ']' and fails through parseNumber
    // with "value expected".
    JsonValue::Array parseArray(int depth) {
        JsonValue::Array array;
        ++pos_; // [
        skipSpace();
        if (peek() == ']') {
            ++pos_;
            return array;
        }
        for (;;) {
            skipSpace();
            array.push_back(parseValue(depth + 1));
            skipSpace();
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') {
                ++pos_;
                return array;
            }
            fail("',' or ']' expected");
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // The scan follows JSON's grammar only, so no value is converted and none can overflow here. A
    // lone leading zero ends the integer part: in "01" only "0" is taken, and the caller then
    // fails on the '1'.
    JsonValue::Number parseNumber() {
        const std::size_t start = pos_;
        if (peek() == '-') {
            ++pos_;
        }
        if (peek() == '0') {
            ++pos_;
        } else if (isDigit(peek())) {
            while (isDigit(peek())) {
                ++pos_;
            }
        } else {
            fail("value expected");
        }
        if (peek() == '.') {
            ++pos_;
            if (!isDigit(peek())) {
                fail("digit expected after '.'");
            }
            while (isDigit(peek())) {
                ++pos_;
            }
        }
        if (peek() == 'e' || peek() == 'E') {
            ++pos_;
            if (peek() == '+' || peek() == '-') {
                ++pos_;
            }
            if (!isDigit(peek())) {
                fail("digit expected in exponent");
            }
            while (isDigit(peek())) {
                ++pos_;
            }
        }
        return JsonValue::Number{std::string(text_.substr(start, pos_ - start))};
    }

    // Reads exactly four hex digits, most significant first: "00e9" gives 0xE9. The length check
    // comes first, so a short escape fails before any byte is read.
    unsigned hexQuad() {
        if (pos_ + 4 > text_.size()) {
            fail("short \\u escape");
        }
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                fail("bad \\u escape");
            }
        }
        return value;
    }

    // The opening quote is assumed at pos_. Bytes from 0x20 up are copied as they are, and UTF-8
    // is not checked here. Only raw control bytes below 0x20 are refused.
    std::string parseString() {
        std::string out;
        ++pos_; // opening quote
        for (;;) {
            if (atEnd()) {
                fail("unterminated string");
            }
            const char c = text_[pos_++];
            if (c == '"') {
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("control character in string");
            }
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            parseEscape(out);
        }
    }

    // The escape after a backslash, appended as the character it stands for.
    void parseEscape(std::string& out) {
        if (atEnd()) {
            fail("unterminated escape");
        }
        const char escape = text_[pos_++];
        switch (escape) {
        case '"':
        case '\\':
        case '/':
            out.push_back(escape);
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'u':
            appendUtf8(out, unicodeEscape());
            break;
        default:
            fail("bad escape");
        }
    }

    // The character of a "\u" escape (its four digits next), with the low
    // half of a surrogate pair when it is the high one.
    char32_t unicodeEscape() {
        char32_t code = hexQuad();
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (text_.substr(pos_, 2) != "\\u") {
                fail("unpaired surrogate");
            }
            pos_ += 2;
            const char32_t low = hexQuad();
            if (low < 0xDC00 || low > 0xDFFF) {
                fail("unpaired surrogate");
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            fail("unpaired surrogate");
        }
        return code;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

JsonValue parseJson(std::string_view text) {
    return Parser(text).document();
}

// A text of printable ASCII without '"' or '\' is appended between quotes unchanged: abc becomes
// "abc". Anything else is repaired by repairUtf8 if it is not valid UTF-8, then escaped.
void appendQuotedJson(std::string& out, std::string_view bytes) {
    // Most texts are printable ASCII without quotes or backslashes: taken whole.
    std::size_t plain = 0;
    while (plain < bytes.size() && static_cast<unsigned char>(bytes[plain]) >= 0x20 &&
           static_cast<unsigned char>(bytes[plain]) < 0x80 && bytes[plain] != '"' && bytes[plain] != '\\') {
        ++plain;
    }
    if (plain == bytes.size()) {
        out += '"';
        out.append(bytes);
        out += '"';
        return;
    }
    std::string repaired;
    std::string_view text = bytes;
    if (!isValidUtf8(bytes)) {
        repaired = repairUtf8(bytes);
        text = repaired;
    }
    out += '"';
    // Runs of characters that need no escape go in at once.
    std::size_t run = 0;
    // Bytes from run up to i are still pending. They are flushed before each byte that needs an
    // escape, and run moves past that byte. Bytes from 0x80 up and 0x7F pass unescaped.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(text.substr(run, i - run));
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        default:
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        }
    }
    out.append(text.substr(run));
    out += '"';
}

// Same output as appendQuotedJson, returned in a string of its own.
std::string quoteJson(std::string_view bytes) {
    std::string out;
    appendQuotedJson(out, bytes);
    return out;
}

} // namespace loomia
