/*
 * Checks decoding of a wpress header block built by the test writer from name, size, prefix and
 * checksum fields. Each text field is cut at its first zero byte, repaired as UTF-8 and trimmed;
 * size and checksum become empty optionals unless strictly formatted. Also covered are path(),
 * which joins prefix and name, the unsafe-path rule, and the Crc32 class against a bitwise
 * reference.
 */
#include "engine/formats/wpress/WpressHeader.h"
#include "engine/formats/wpress/Crc32.h"
#include "support/WpressWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace loomia;
using namespace loomia::test;

namespace {

TEST(WpressHeaderTest, FieldsAreCutAtTheFirstZeroRepairedAndTrimmed) {
    std::string block = wpressHeader(" index.php\t", " 42 ", "wp-content\\uploads", "0000002a");
    // The prefix keeps its backslash, but path() turns it into a slash; the hex checksum field
    // gives 42.
    block[20] = 'X'; // after the name's zero byte: ignored
    const WpressHeader header = WpressHeader::decode(block);
    EXPECT_EQ(header.name, "index.php");
    EXPECT_EQ(header.size, 42u);
    EXPECT_EQ(header.prefix, "wp-content\\uploads");
    EXPECT_EQ(header.checksum, 42u);
    EXPECT_EQ(header.path(), "wp-content/uploads/index.php");

    const WpressHeader broken = WpressHeader::decode(wpressHeader("caf\xE9", "1", ".", ""));
    EXPECT_EQ(broken.name, "caf\xEF\xBF\xBD");
}

TEST(WpressHeaderTest, PathJoinsPrefixAndName) {
    const auto path = [](const char* prefix) {
        return WpressHeader::decode(wpressHeader("a.jpg", "0", prefix, "")).path();
    };
    // A prefix of "." or "" gives the bare name; any other prefix is joined with a slash and not
    // normalised.
    EXPECT_EQ(path("."), "a.jpg");
    EXPECT_EQ(path(""), "a.jpg");
    EXPECT_EQ(path("a//b"), "a//b/a.jpg");
    EXPECT_EQ(path("./x"), "./x/a.jpg");
}

TEST(WpressHeaderTest, ChecksumNeedsExactlyEightHexDigits) {
    const auto checksum = [](std::string field) {
        return WpressHeader::decode(wpressHeader("a", "0", ".", field)).checksum;
    };
    EXPECT_EQ(checksum("DeadBeef"), 0xDEADBEEFu);
    EXPECT_EQ(checksum("ffffffff"), 0xFFFFFFFFu);
    // A field of zero bytes is cut to nothing, so there are no digits.
    EXPECT_EQ(checksum(std::string(8, '\0')), std::nullopt);
    // Exactly eight hex digits in either case are accepted; spaces, fewer digits, a sign, 0x or a
    // non-hex letter give no value.
    EXPECT_EQ(checksum("1234567 "), std::nullopt);
    EXPECT_EQ(checksum(" 1234567"), std::nullopt);
    EXPECT_EQ(checksum("1234567"), std::nullopt);
    EXPECT_EQ(checksum("+1234567"), std::nullopt);
    EXPECT_EQ(checksum("0x123456"), std::nullopt);
    EXPECT_EQ(checksum("1234567g"), std::nullopt);
}

TEST(WpressHeaderTest, SizeMustBeADecimalNumber) {
    const auto size = [](const char* text) {
        return WpressHeader::decode(wpressHeader("a", text, ".", "")).size;
    };
    EXPECT_EQ(size("0"), 0u);
    // A fourteen-digit size shows the value is not limited to 32 bits; letters, inner spaces, hex,
    // a sign and empty text are rejected.
    EXPECT_EQ(size("99999999999999"), 99999999999999u);
    EXPECT_EQ(size("12abc"), std::nullopt);
    EXPECT_EQ(size("1 2"), std::nullopt);
    EXPECT_EQ(size("0x10"), std::nullopt);
    EXPECT_EQ(size("-1"), std::nullopt);
    EXPECT_EQ(size(""), std::nullopt);
}

TEST(WpressHeaderTest, UnsafePaths) {
    // Absolute paths, any .. component and any colon count as unsafe.
    for (const char* path : {"/etc/passwd", "../x", "a/../../x", "..", "a/..", "C:/x", "a:b", "x/C:"}) {
        EXPECT_TRUE(isUnsafeWpressPath(path)) << path;
    }
    // Doubled slashes, dots inside a component, "." and "./" are allowed.
    for (const char* path : {"a//b/c", "..a/b", "a../b", "./a", "a/.../b", "."}) {
        EXPECT_FALSE(isUnsafeWpressPath(path)) << path;
    }
}

TEST(Crc32Test, MatchesTheStandardCheckValueAndABitwiseReference) {
    Crc32 check;
    check.update("123456789", 9);
    EXPECT_EQ(check.value(), 0xCBF43926u);
    EXPECT_EQ(Crc32().value(), 0u);

    // A fixed seed keeps the data, and so any failure, reproducible.
    std::mt19937 generator(5);
    std::string data(100'003, '\0');
    for (char& c : data) {
        c = static_cast<char>(generator());
    }
    // Uneven pieces exercise the byte-wise head and tail around the
    // eight-byte steps.
    Crc32 pieces;
    // The step runs 1, 4, 13, 40, 121, 364, 62 and so on, staying between 1 and 1031, so pieces
    // start and end at varied offsets. The min clips the last piece, and an odd total length
    // leaves a tail shorter than eight bytes.
    for (std::size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 1031 + 1) {
        const std::size_t length = std::min(step, data.size() - at);
        pieces.update(data.data() + at, length);
    }
    EXPECT_EQ(pieces.value(), referenceCrc32(data));
}

} // namespace
