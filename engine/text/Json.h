#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace loomia {

// A parsed JSON value (RFC 8259, strict: no comments, no trailing commas).
// Numbers keep their text so large integers stay exact.
struct JsonValue {
    struct Number {
        std::string text;
    };
    using Array = std::vector<JsonValue>;
    using Object = std::map<std::string, JsonValue, std::less<>>; // a repeated key keeps its last value

    std::variant<std::nullptr_t, bool, Number, std::string, Array, Object> value;

    const Array* array() const { return std::get_if<Array>(&value); }
    const Object* object() const { return std::get_if<Object>(&value); }
    const std::string* string() const { return std::get_if<std::string>(&value); }
    const Number* number() const { return std::get_if<Number>(&value); }
};

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole text must be one JSON value (white space around it allowed).
JsonValue parseJson(std::string_view text);

// A JSON string literal, quotes included.  Bytes that are not UTF-8 (file
// names are bytes on Linux) become U+FFFD so the output always parses.
std::string quoteJson(std::string_view bytes);
// The same, appended to out.
void appendQuotedJson(std::string& out, std::string_view bytes);

} // namespace loomia
