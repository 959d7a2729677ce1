/*
 * Table-driven checks of wpressSettingsDeclareExtras, which takes the text of a WPRESS
 * package.json and answers whether it declares compression or encryption. The cases show that only
 * the top-level keys Encryption, encryption, Encrypted, encrypted, Compression and compression are
 * read, matched exactly; values such as false, null, empty or zero count as off and anything else
 * as on. Input that is not one well-formed JSON object yields false, and so does nesting deeper
 * than the parser's limit. A separate test shows that nesting 100 levels deep is still examined.
 */
#include "engine/formats/wpress/WpressSettings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using loomia::wpressSettingsDeclareExtras;

namespace {

// refused is the expected return value for json.
struct Settings {
    std::string json;
    bool refused;
};

// Only the first 80 characters are printed, so the 1,200-bracket case still gives a short test
// name in the output.
void PrintTo(const Settings& settings, std::ostream* out) {
    *out << settings.json.substr(0, 80);
}

class WpressSettingsTest : public ::testing::TestWithParam<Settings> {};

TEST_P(WpressSettingsTest, OnlyValuesThatAreNotOffAreRefused) {
    EXPECT_EQ(wpressSettingsDeclareExtras(GetParam().json), GetParam().refused) << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WpressSettingsTest,
    ::testing::ValuesIn(std::vector<Settings>{
        // Values that count as off.
        {R"({"Encrypted": false, "compression": "", "Compression": null})", false},
        {R"({"Encryption": "NONE", "encryption": "Null", "encrypted": "FALSE", "Compression": "0"})", false},
        {R"({"Compression": 0, "Encryption": -0.0, "compression": 0e7, "encryption": 1e-999})", false},
        {R"({"Encryption": "\u0030", "Compression": "n\u006Fne"})", false},
        {"\xEF\xBB\xBF{\"Encrypted\": false}", false},
        {R"({"SiteURL": "https://example.org", "Plugins": [1, {"Encryption": true}]})", false},
        {R"({"Encryption ": true, "ENCRYPTION": true, "Encrypted": false})", false},
        {R"({})", false},
        // Anything else is on; every one of the six keys is examined.
        {R"({"Encryption": true})", true},
        {R"({"Compression": "gzip"})", true},
        {R"({"compression": {}})", true},
        {R"({"encryption": []})", true},
        {R"({"Encrypted": 1})", true},
        {R"({"encrypted": "yes"})", true},
        {R"({"Encrypted": " false"})", true},
        {R"({"Encryption": 0.5})", true},
        {R"({"Encryption": "tru\u0065"})", true},
        {R"({"Compression": "bzip2", "Compression": null})", false}, // the last occurrence wins
        {R"({"Compression": null, "Compression": "bzip2"})", true},
        // Not one well-formed JSON object: accepted without checks.
        {"not json", false},
        {R"([{"Encryption": true}])", false},
        {R"("Encryption")", false},
        {R"({"Encryption": true)", false},
        {R"({"Encryption": true,})", false},
        {R"({"Encryption": true} trailing)", false},
        {R"({"Encryption": tru})", false},
        {R"({"Encryption": 01})", false},
        {R"({"Encryption": "\x"})", false},
        {R"({"Encryption": "\uD800"})", false},
        {"{\"Encryption\": \"a\nb\"}", false},
        {"{\"Encryption\": \"\xFF\"}", false},
        {R"({"Encryption": true, "x": )" + std::string(600, '[') + std::string(600, ']') + "}",
         false}, // too deep
        {"", false},
    }));

// This passes at 100 levels while the 600-level case in the table is treated as too deep, so the
// parser's limit lies between the two.
TEST(WpressSettingsDepthTest, DeepButWellFormedNestingIsStillExamined) {
    const std::string nested = std::string(100, '[') + std::string(100, ']');
    // The nested array comes before the Encryption key, so the parser has to get past it to reach
    // the key.
    EXPECT_TRUE(wpressSettingsDeclareExtras(R"({"x": )" + nested + R"(, "Encryption": true})"));
}

} // namespace
