/*
 * Checks the UTF-8 helpers: repair that replaces each maximal invalid part with one replacement
 * sequence, a validity test that must agree with it, trimming of ASCII and multibyte white space
 * at both ends, and taking the last characters counted by code point rather than by byte.
 */
#include "engine/text/Utf8.h"

#include <gtest/gtest.h>

using namespace loomia;

TEST(Utf8, RepairReplacesMaximalInvalidSubparts) {
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"gr\xC3\xBC\xC3\x9F", "gr\xC3\xBC\xC3\x9F"}, // valid umlauts stay
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},                        // a stray byte
        {"\xE2\x82", "\xEF\xBF\xBD"}, // a cut sequence is one replacement
        {"\xE2\x82"
         "A",
         "\xEF\xBF\xBD"
         "A"},                                                    // ASCII ends the bad sequence
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong form
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                 // emoji
    };
    for (const Case& c : cases) {
        EXPECT_EQ(repairUtf8(c.in), c.out);
        // Validity must hold exactly when repair leaves the text unchanged.
        EXPECT_EQ(isValidUtf8(c.in), c.in == c.out);
    }
}

TEST(Utf8, TrimsAsciiAndUnicodeWhiteSpaceButNotBackspace) {
    EXPECT_EQ(trimWhitespace("  x y \r\n"), "x y");
    // Multibyte spaces are removed at either end, but a multibyte letter next to one stays.
    EXPECT_EQ(trimWhitespace("\xC2\xA0x\xE2\x80\x83"), "x");
    EXPECT_EQ(trimWhitespace("\xC3\xA4\xE3\x80\x80"), "\xC3\xA4");
    EXPECT_EQ(trimWhitespace(" \t\n"), "");
    EXPECT_EQ(trimWhitespace("\b"), "\b");
    EXPECT_EQ(trimWhitespace("\xEF\xBF\xBD "), "\xEF\xBF\xBD");
}

TEST(Utf8, LastCharacters) {
    EXPECT_EQ(lastCharacters("abc", 8), "abc");
    // Two characters are the two two-byte letters, four bytes in all; asking for more than there
    // are returns the whole text.
    EXPECT_EQ(lastCharacters("x\xC3\xA4\xC3\xB6", 2), "\xC3\xA4\xC3\xB6");
    EXPECT_EQ(lastCharacters("", 3), "");
}
