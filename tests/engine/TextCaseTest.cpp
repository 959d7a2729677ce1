/*
 * Checks that lowercasing covers ASCII, German umlauts and Greek capitals, and keeps bytes that
 * are not valid UTF-8 unchanged.
 */
#include "engine/text/TextCase.h"

#include <gtest/gtest.h>

TEST(TextCase, LowercasesUnicodeLetters) {
    EXPECT_EQ(loomia::lowercased("Fotos (2).ZIP"), "fotos (2).zip");
    EXPECT_EQ(loomia::lowercased("ÜBERSICHT Ärger ÖL"), "übersicht ärger öl");
    EXPECT_EQ(loomia::lowercased("ΑΡΧΕΙΟ"), "αρχειο");
    // Invalid bytes are kept as they are.
    EXPECT_EQ(loomia::lowercased(std::string("A\xff\xc3")), std::string("a\xff\xc3"));
}
