// The 7-Zip technical listing parser, on hand-made cases and on output
// recorded from Debian's 7zz 26.02.
#include "engine/formats/sevenzip/SevenZipListing.h"
#include "engine/catalog/ArchiveCatalog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using namespace loomia;

namespace {

// Only the ArchiveEntry fields these tests check; the defaulted == compares them field by field,
// and a size of nullopt means the listing gave no usable size.
struct Row {
    std::string id;
    std::string path;
    bool isDirectory;
    std::optional<std::uint64_t> size;
    std::string modified;
    bool operator==(const Row&) const = default;
};

// Parses the whole text in one call; this is the reference that piecewise reading must match.
std::vector<Row> rowsOf(std::string_view text) {
    std::vector<Row> rows;
    for (const ArchiveEntry& entry : ArchiveCatalog::parseSevenZip(text)) {
        rows.push_back({entry.id, entry.path, entry.isDirectory, entry.size, entry.modified});
    }
    return rows;
}

// The rows and the kept lines of text handed over in pieces of `size` bytes,
// as a tool's output arrives.
std::pair<std::vector<Row>, std::string> readInPieces(std::string_view text, std::size_t size) {
    SevenZipListing listing;
    std::string kept;
    // substr clips the last slice, so a 10-byte text in 4-byte pieces is handed over as bytes 0–3,
    // 4–7 and 8–9.
    for (std::size_t at = 0; at < text.size(); at += size) {
        listing.take(text.substr(at, size), kept);
    }
    // end() flushes a last line with no terminator; the "no end" check below shows such a line
    // reaching the kept text.
    listing.end(kept);
    std::vector<Row> rows;
    // Rows are collected only after end(), so a record still open when the text stops is included.
    for (const ArchiveEntry& entry : listing.takeRows()) {
        rows.push_back({entry.id, entry.path, entry.isDirectory, entry.size, entry.modified});
    }
    return {rows, kept};
}

// Lets gtest print rows when they differ, writing "none" for a missing size.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "{" << row.id << ", " << row.path << ", " << (row.isDirectory ? "dir" : "file") << ", "
               << (row.size ? std::to_string(*row.size) : "none") << ", '" << row.modified << "'}";
}

// The name becomes the test name, so it must be unique and usable as an identifier.
struct ListingCase {
    const char* name;
    std::string text;
    std::vector<Row> rows;
};

void PrintTo(const ListingCase& listing, std::ostream* out) {
    *out << listing.name;
}

class SevenZipListing : public testing::TestWithParam<ListingCase> {};

// The rows must match in order, since the expected entry numbers depend on it.
TEST_P(SevenZipListing, FormsRows) {
    EXPECT_EQ(rowsOf(GetParam().text), GetParam().rows);
}

// Every cut, also inside a multi-byte line end, gives the same rows.
TEST_P(SevenZipListing, SameRowsWhenReadInPieces) {
    // Sizes 1 to 9 cut the text at every offset inside the two-byte CR LF and the three-byte
    // separators of UnicodeLineSeparators, and inside short keys such as "Path = ".
    for (std::size_t size = 1; size <= 9; ++size) {
        EXPECT_EQ(readInPieces(GetParam().text, size).first, GetParam().rows) << size << "-byte pieces";
    }
}

// The cases fix these rules. A new Path line starts a record even without a blank line. Rows for
// "." and "./" are dropped without using up a number, and a leading "./" is stripped. Only the
// first " = " splits a line, and nothing is trimmed, so " Size" is no key. Folders come from
// "Folder = +", an upper-case D in Attributes or a Mode starting with d, and carry no size. Empty
// sizes, non-digit sizes and sizes above 18446744073709551615 become none. After CR LF the Size
// line belongs to no record. Records before "----------" describe the archive itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, SevenZipListing,
    testing::Values(
        ListingCase{"PathLinesWithoutBlankLine",
                    "Path = a.txt\nSize = 1\nPath = b.txt\nSize = 2\n",
                    {{"entry-0", "a.txt", false, 1, ""}, {"entry-1", "b.txt", false, 2, ""}}},
        ListingCase{"DotRowsDroppedNumberingKept",
                    "Path = .\nFolder = +\n\nPath = ./\n\nPath = x\nSize = 3\n\nPath = ./y\nSize = 4\n",
                    {{"entry-0", "x", false, 3, ""}, {"entry-1", "y", false, 4, ""}}},
        ListingCase{
            "BackslashesBecomeSlashes", "Path = a\\b\nSize = 5\n", {{"entry-0", "a/b", false, 5, ""}}},
        ListingCase{"ValueWithSeparatorKeptWhole",
                    "Path = x = y.txt\nSize = 1\nModified = 2024-01-02 03:04:05 = later\n",
                    {{"entry-0", "x = y.txt", false, 1, "2024-01-02 03:04:05 = later"}}},
        ListingCase{"AttributesWithUpperCaseD",
                    "Path = dir\nFolder = -\nSize = 9\nAttributes = D drwxr-xr-x\n",
                    {{"entry-0", "dir", true, std::nullopt, ""}}},
        ListingCase{"LowerCaseDInAttributesIsNoFolder",
                    "Path = f\nAttributes = d\nSize = 1\n",
                    {{"entry-0", "f", false, 1, ""}}},
        ListingCase{"ModeStartingWithD",
                    "Path = dir\nMode = drwxr-xr-x\n",
                    {{"entry-0", "dir", true, std::nullopt, ""}}},
        ListingCase{"FolderPlusWins",
                    "Path = dir\nFolder = +\nAttributes = A\nMode = -rw-\nSize = 7\n",
                    {{"entry-0", "dir", true, std::nullopt, ""}}},
        ListingCase{"BadSizes",
                    "Path = a\nSize = \n\nPath = b\nSize = 12x\n\nPath = c\n\nPath = d\nSize = "
                    "18446744073709551616\n\nPath = e\nSize = 18446744073709551615\n",
                    {{"entry-0", "a", false, std::nullopt, ""},
                     {"entry-1", "b", false, std::nullopt, ""},
                     {"entry-2", "c", false, std::nullopt, ""},
                     {"entry-3", "d", false, std::nullopt, ""},
                     {"entry-4", "e", false, 18446744073709551615ULL, ""}}},
        ListingCase{
            "RepeatedKeyOverwrites", "Path = a\nSize = 1\nSize = 2\n", {{"entry-0", "a", false, 2, ""}}},
        ListingCase{"LinesWithoutSeparatorIgnored",
                    "\nEnter password (will not be echoed):\nPath = a\nnoise=1\nSize=3\nSize = 4\n",
                    {{"entry-0", "a", false, 4, ""}}},
        ListingCase{"KeysAndValuesNotTrimmed",
                    "Path =  a \n Size = 5\n",
                    {{"entry-0", " a ", false, std::nullopt, ""}}},
        ListingCase{"CarriageReturnLineFeedEndsRecord",
                    "Path = a\r\nSize = 1\r\n",
                    {{"entry-0", "a", false, std::nullopt, ""}}},
        ListingCase{"UnicodeLineSeparators",
                    "Path = a\xE2\x80\xA8Size = 6\xC2\x85Path = b\xE2\x80\xA9Path = c",
                    {{"entry-0", "a", false, 6, ""},
                     {"entry-1", "b", false, std::nullopt, ""},
                     {"entry-2", "c", false, std::nullopt, ""}}},
        ListingCase{"EmptyPathFormsNoRow",
                    "Path = \nSize = 1\n\nPath = z\n",
                    {{"entry-0", "z", false, std::nullopt, ""}}},
        ListingCase{"NothingRecognisable", "7-Zip (z) 26.02\nERROR: something\n", {}},
        // Without "-ba" the archive's own record stands between "--" and
        // "----------": it is no entry.
        ListingCase{
            "ArchiveRecordIsNoEntry",
            "Listing archive: x.zip\n\n--\nPath = x.zip\nType = zip\n\n----------\nPath = a\nSize = 1\n",
            {{"entry-0", "a", false, 1, ""}}},
        ListingCase{
            "ErrorNamedArchive",
            "Listing archive: ERROR.zip\n\n--\nPath = ERROR.zip\nType = zip\n\n----------\nPath = a\n",
            {{"entry-0", "a", false, std::nullopt, ""}}}),
    [](const testing::TestParamInfo<ListingCase>& test) { return test.param.name; });

// Reads a listing recorded from 7zz, kept in the fixtures folder under the tool's version.
std::string fixture(const std::string& name) {
    return test::readFile(std::string(LOOMIA_TEST_FIXTURES) + "/7zz/26.02/" + name);
}

// Rows keep the order of the listing, not a sorted one (leer2.bin comes before the deeper files),
// and the modified time is kept as written, fraction included.
TEST(SevenZipListingRecorded, SevenZipArchiveWithFoldersAndUmlauts) {
    const std::vector<Row> rows = rowsOf(fixture("l-slt-ba-folders.7z.txt"));
    const std::vector<Row> expected{
        {"entry-0", "Ordner", true, std::nullopt, "2024-03-01 12:00:00.0000000"},
        {"entry-1", "Ordner/Unterordner", true, std::nullopt, "2024-03-01 12:00:00.0000000"},
        {"entry-2", "leer", true, std::nullopt, "2024-03-01 12:00:00.0000000"},
        {"entry-3", "leer2.bin", false, 0, "2024-03-01 12:00:00.0000000"},
        {"entry-4", "Ordner/Unterordner/Müller.txt", false, 9, "2024-03-01 12:00:00.0000000"},
        {"entry-5", "Ordner/a.txt", false, 4, "2024-03-01 12:00:00.0000000"},
        {"entry-6", "file10.txt", false, 100, "2024-03-01 12:00:00.0000000"},
        {"entry-7", "file2.txt", false, 3, "2024-03-01 12:00:00.0000000"},
    };
    EXPECT_EQ(rows, expected);
}

// The same tree through ZIP, TAR and a 7z with encrypted names (password on
// standard input, so the prompt is part of the output).
TEST(SevenZipListingRecorded, OtherArchiveKindsGiveTheSameTree) {
    // These listings give entries in another order, so folders and files are sorted before
    // comparing; a missing size maps to 9999, so it shows up as a mismatch rather than as an empty
    // file.
    for (const char* name : {"l-slt-ba-folders.zip.txt", "l-slt-ba-headers.7z-stdin-password.txt"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> folders;
        std::vector<std::pair<std::string, std::uint64_t>> files;
        for (const Row& row : rowsOf(fixture(name))) {
            if (row.isDirectory) {
                folders.push_back(row.path);
            } else {
                files.emplace_back(row.path, row.size.value_or(9999));
            }
        }
        std::sort(folders.begin(), folders.end());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(folders, (std::vector<std::string>{"Ordner", "Ordner/Unterordner", "leer"}));
        EXPECT_EQ(files,
                  (std::vector<std::pair<std::string, std::uint64_t>>{{"Ordner/Unterordner/Müller.txt", 9},
                                                                      {"Ordner/a.txt", 4},
                                                                      {"file10.txt", 100},
                                                                      {"file2.txt", 3},
                                                                      {"leer2.bin", 0}}));
    }
    // TAR records mark folders only through "Folder" and "Mode".
    const std::vector<Row> tar = rowsOf(fixture("l-slt-ba-folders.tar.txt"));
    // Only five rows come from the TAR listing; the first and the last are checked, and their
    // times carry no fraction.
    ASSERT_EQ(tar.size(), 5u);
    EXPECT_EQ(tar[0], (Row{"entry-0", "Ordner", true, std::nullopt, "2024-03-01 12:00:00"}));
    EXPECT_EQ(tar[4], (Row{"entry-4", "file2.txt", false, 3, "2024-03-01 12:00:00"}));
    // A listing cut short by a wrong password forms no rows at all.
    EXPECT_TRUE(rowsOf(fixture("l-slt-ba-headers.7z-wrong-password.txt")).empty());
}

// Read as it arrives, a recorded listing gives the rows of the whole text, and
// only 7-Zip's own messages are kept for the log.
TEST(SevenZipListingRecorded, ReadInPiecesKeepsOnlyMessages) {
    for (const char* name :
         {"l-slt-ba-folders.7z.txt", "l-slt-ba-folders.zip.txt", "l-slt-ba-folders.tar.txt",
          "l-slt-ba-headers.7z-stdin-password.txt", "l-slt-ba-aes-zip.txt"}) {
        SCOPED_TRACE(name);
        const std::string text = fixture(name);
        // Pieces of 1, 7 and 4096 bytes: byte by byte, cuts inside lines, and the whole text in
        // one or a few pieces.
        for (const std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
            const auto [rows, kept] = readInPieces(text, size);
            EXPECT_EQ(rows, rowsOf(text)) << size;
            // No "key = value" line of any record may reach the kept text.
            EXPECT_EQ(kept.find(" = "), std::string::npos) << kept;
        }
    }
    // The prompt before the error is not kept: it is no message about the archive.
    EXPECT_EQ(readInPieces(fixture("l-slt-ba-headers.7z-wrong-password.txt"), 5).second,
              "ERROR: headers.7z : Cannot open encrypted archive. Wrong password?\n");
    // Traced in 3-byte pieces, "ERROR: x" is kept together with its CR but without the LF, the
    // Path line and the blank line are dropped, and the unterminated "no end" is appended by end()
    // with no newline added.
    EXPECT_EQ(readInPieces("ERROR: x\r\nPath = a\n\nno end", 3).second, "ERROR: x\rno end");
}

// Without "-ba", 7-Zip says what is wrong with a damaged archive in the
// archive's own record; that is what is kept for the log, not the banner,
// the scan or any record.
TEST(SevenZipListingRecorded, DamagedArchiveKeepsTheReason) {
    // A truncated ZIP, read byte by byte and in one piece, must give the same three rows and the
    // same kept text.
    const std::string text = fixture("l-slt-truncated-zip.txt");
    for (const std::size_t size : {std::size_t{1}, std::size_t{4096}}) {
        const auto [rows, kept] = readInPieces(text, size);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0], (Row{"entry-0", "Ordner", true, std::nullopt, "2026-12-17 18:54:28"}));
        EXPECT_EQ(rows[2].path, "b.txt");
        // Only the three error lines from the archive's own record are kept, each with its
        // newline.
        EXPECT_EQ(kept, "ERRORS:\nUnexpected end of archive\nErrors: 1\n") << size;
    }
}

// However many messages a listing holds, only so much is kept.
TEST(SevenZipListingRecorded, KeptMessagesAreBounded) {
    // 20001 error lines, far more than the kept limit can hold.
    std::string text = "ERROR: first\n";
    for (int i = 0; i < 20000; ++i) {
        text += "ERROR: CRC Failed : entry-" + std::to_string(i) + "\n";
    }
    const auto [rows, kept] = readInPieces(text, 4096);
    // The earliest message survives, so the limit cuts off later messages rather than earlier
    // ones.
    EXPECT_TRUE(kept.starts_with("ERROR: first\n"));
    // The kept text never grows past keptLimit, however long the listing is.
    EXPECT_LE(kept.size(), SevenZipTechnicalListing::keptLimit);
}

} // namespace
