// The strict JSON reader behind the Apple Archive listing.
#include "engine/text/Json.h"

#include <gtest/gtest.h>

using namespace loomia;

namespace {

// One document holds every value kind. Numbers keep their source text, so "-1.5e3" and a value
// above the 64-bit range come back unchanged. The duplicate "PAT" key is read twice, and the later
// value replaces the earlier one.
TEST(Json, ReadsValuesOfEveryKind) {
    const JsonValue value =
        parseJson(" [ {\"PAT\": \"a\\\\b\\u00fc\\ud83d\\ude00\\n\", \"n\": -1.5e3, \"t\": true, \"f\": "
                  "false, \"z\": null,"
                  " \"big\": 18446744073709551615, \"o\": {}, \"a\": [], \"PAT\": \"later\"} ] ");
    ASSERT_TRUE(value.array());
    ASSERT_EQ(value.array()->size(), 1u);
    const JsonValue::Object& object = *value.array()->front().object();
    EXPECT_EQ(*object.at("PAT").string(), "later"); // a repeated key keeps its last value
    EXPECT_EQ(object.at("n").number()->text, "-1.5e3");
    EXPECT_EQ(object.at("big").number()->text, "18446744073709551615");
    EXPECT_EQ(std::get<bool>(object.at("t").value), true);
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(object.at("z").value));
    EXPECT_TRUE(object.at("o").object()->empty());
    EXPECT_EQ(*parseJson("\"a\\\\b\\u00fc\\ud83d\\ude00\\n\\/\"").string(), "a\\bü\xF0\x9F\x98\x80\n/");
    EXPECT_EQ(parseJson("0").number()->text, "0");
}

// Each text breaks one rule: trailing commas, comments, leading zeros, bare or signed numbers,
// unknown escapes, raw line breaks, lone surrogates, unquoted keys, partial literals, two
// top-level values, an open string, a missing colon, an empty exponent, NaN.
TEST(Json, RejectsAnythingNotStrictlyJson) {
    for (const char* text :
         {"",      "[1,]",  "{\"a\":1,}", "[1 2]",      "// c\n[]",      "[01]",           "[1.]",
          "[.5]",  "[+1]",  "[\"\\x\"]",  "[\"a\nb\"]", "[\"\\ud800\"]", "[\"\\udc00x\"]", "{a:1}",
          "[tru]", "[] []", "[\"open",    "{\"a\" 1}",  "[1e]",          "[NaN]"}) {
        EXPECT_THROW(parseJson(text), JsonError) << text;
    }
    // The brackets never close, so any accepted result would be wrong; the test only requires a
    // JsonError.
    EXPECT_THROW(parseJson(std::string(100000, '[')), JsonError); // no stack exhaustion
}

} // namespace
