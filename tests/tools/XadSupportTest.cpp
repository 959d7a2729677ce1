// The pieces the RAR stand-ins share: lsar's JSON, the per-entry lines of
// unar and lsar, and answering their password question on a terminal.
#include "support/FakeTool.h"
#include "support/Rar5Writer.h"
#include "support/TempDir.h"
#include "tools/xad/EntryLines.h"
#include "tools/xad/RarVolumes.h"
#include "tools/xad/XadListing.h"
#include "tools/xad/XadProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace loomia::test {
namespace {

using ::testing::ElementsAre;

// Tests the xad helpers used for RAR handling. parseLsarJson and parseLsarVerbose turn lsar output
// into an XadListing, and parseXadDate reads its dates. EntryLines matches unar and lsar per-entry
// lines to listing entries, PromptFilter strips the password question from a stream,
// continuesInNextVolume reads a RAR 5 end header, and runXad answers a tool's question through a
// terminal. Recorded fixtures tie the parsers to real output, while live lsar runs on makeRar5
// archives check that both parsers agree. The EntryLines tests depend on the entries of
// recordedListing and their order.
std::string fixture(const std::string& relative) {
    return readFile(std::filesystem::path(LOOMIA_TEST_FIXTURES) / relative);
}

// Recorded from lsar 1.10.1 on an encrypted RAR 5 archive whose names hold
// "  (", a space before "(" and a non-ASCII letter.
xad::XadListing recordedListing() {
    return xad::parseLsarJson(fixture("lsar/1.10.1/encrypted-rar5.json"));
}

TEST(LsarJson, ReadsEntriesOfARecordedListing) {
    const xad::XadListing listing = recordedListing();
    EXPECT_EQ(listing.formatName, "RAR 5");
    EXPECT_FALSE(listing.error);
    ASSERT_EQ(listing.entries.size(), 4u);
    const xad::XadEntry& notes = listing.entries[0];
    EXPECT_EQ(notes.name, "notes (draft).txt");
    EXPECT_FALSE(notes.isDirectory);
    EXPECT_EQ(notes.size, 6u);
    EXPECT_EQ(notes.packedSize, 16u); // padded to the AES block
    EXPECT_TRUE(notes.encrypted);
    EXPECT_EQ(notes.modified, std::time_t{1700000000});
    // Octal POSIX modes: 0100644 is a regular file with rw-r--r--, and 040755 below is a directory
    // with rwxr-xr-x.
    EXPECT_EQ(notes.posixMode, 0100644u);
    EXPECT_EQ(notes.crc, 0xC5F32D58u);
    EXPECT_TRUE(listing.entries[1].isDirectory);
    EXPECT_EQ(listing.entries[1].name, "Fotos");
    EXPECT_FALSE(listing.entries[1].encrypted);
    EXPECT_EQ(listing.entries[3].name, "Grüße.txt");
    // anyEncrypted holds because at least one entry is encrypted, even though the folder entry is
    // not.
    EXPECT_TRUE(listing.anyEncrypted());
}

TEST(LsarJson, CarriesLsarErrorsAndRefusesOtherText) {
    const xad::XadListing missing = xad::parseLsarJson(fixture("lsar/1.10.1/missing-archive.json"));
    // lsar's own error number is carried in error, and the listing has no entries.
    EXPECT_EQ(missing.error, 11);
    EXPECT_TRUE(missing.entries.empty());
    const xad::XadListing truncated = xad::parseLsarJson(fixture("lsar/1.10.1/truncated-rar5.json"));
    EXPECT_EQ(truncated.error, 2);
    // Both plain text and a JSON array of numbers are rejected with std::runtime_error.
    EXPECT_THROW(xad::parseLsarJson("hdr.rar: This archive requires a password"), std::runtime_error);
    EXPECT_THROW(xad::parseLsarJson("[1,2]"), std::runtime_error);
}

// Recorded from "lsar -L" on a RAR 5 archive with encrypted headers; one
// name holds ": ", one is not ASCII, one file is 3,000,000 bytes.
TEST(LsarVerbose, ReadsEntriesOfARecordedListing) {
    // This fixture has five entries, one more than the JSON fixture; the fifth, "e", is empty.
    const xad::XadListing listing = xad::parseLsarVerbose(fixture("lsar/1.10.1/verbose-hidden-names.txt"));
    EXPECT_EQ(listing.formatName, "RAR 5");
    ASSERT_EQ(listing.entries.size(), 5u);
    EXPECT_EQ(listing.entries[0].name, "notes (draft).txt");
    EXPECT_EQ(listing.entries[0].size, 6u);
    EXPECT_EQ(listing.entries[0].packedSize, 16u);
    EXPECT_TRUE(listing.entries[0].encrypted);
    EXPECT_EQ(listing.entries[0].crc, 0xC5F32D58u);
    EXPECT_EQ(listing.entries[0].modified, std::time_t{1700000000});
    EXPECT_EQ(listing.entries[0].posixMode, 0100644u);
    EXPECT_EQ(listing.entries[1].name, "Fotos");
    EXPECT_TRUE(listing.entries[1].isDirectory);
    EXPECT_EQ(listing.entries[1].posixMode, 040755u);
    EXPECT_EQ(listing.entries[2].name, "Fotos/a: b.jpg");
    EXPECT_EQ(listing.entries[2].size, 3000000u);
    EXPECT_EQ(listing.entries[3].name, "Grüße.txt");
    EXPECT_EQ(listing.entries[4].name, "e");
    EXPECT_EQ(listing.entries[4].size, 0u);
}

// Both of lsar's forms, live, describe the same entries.
TEST(LsarVerbose, AgreesWithTheJsonListing) {
    TempDir dir;
    // With encrypted headers, lsar needs the password even to list names.
    Rar5Options options;
    options.password = "pw";
    options.encryptHeaders = true;
    writeFile(dir / "a.rar",
              makeRar5({{"x (1).txt", "one"}, {"d", "", true}, {"d/y", std::string(70000, 'y')}}, options));
    const auto json = xad::captureXad(LOOMIA_LSAR, {"-j", "-p", "pw", (dir / "a.rar").string()});
    const auto verbose = xad::captureXad(LOOMIA_LSAR, {"-L", "-p", "pw", (dir / "a.rar").string()});
    ASSERT_EQ(json.status, 0);
    ASSERT_EQ(verbose.status, 0);
    const xad::XadListing fromJson = xad::parseLsarJson(json.text);
    const xad::XadListing fromText = xad::parseLsarVerbose(verbose.text);
    ASSERT_EQ(fromText.entries.size(), fromJson.entries.size());
    // Entries are compared by position, so both forms must also list them in the same order.
    for (std::size_t i = 0; i < fromJson.entries.size(); ++i) {
        const xad::XadEntry& a = fromJson.entries[i];
        const xad::XadEntry& b = fromText.entries[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.isDirectory, b.isDirectory);
        EXPECT_EQ(a.size, b.size);
        EXPECT_EQ(a.packedSize, b.packedSize);
        EXPECT_EQ(a.modified, b.modified);
        EXPECT_EQ(a.encrypted, b.encrypted);
        EXPECT_EQ(a.crc, b.crc);
        EXPECT_EQ(a.posixMode, b.posixMode);
    }
}

TEST(LsarJson, ReadsDatesWithTheirOffset) {
    // The offset is how far local time runs ahead of UTC. 23:43:20 at +0130 minus 1:30, and
    // 17:13:20 at -0500 plus 5:00, both give 22:13:20 UTC, which is 1700000000.
    EXPECT_EQ(xad::parseXadDate("2023-11-14 22:13:20 +0000"), std::time_t{1700000000});
    EXPECT_EQ(xad::parseXadDate("2023-11-14 23:43:20 +0130"), std::time_t{1700000000});
    EXPECT_EQ(xad::parseXadDate("2023-11-14 17:13:20 -0500"), std::time_t{1700000000});
    // Unreadable text gives an empty result, which tests as false.
    EXPECT_FALSE(xad::parseXadDate("yesterday"));
    // Out of range: no date, rather than arithmetic that overflows.
    for (const char* text : {"2023-11-14 22:13:20 +2147483647", "-2147483648-11-14 22:13:20 +0000",
                             "2023-13-14 22:13:20 +0000", "2023-11-14 22:99999999999:20 +0000"}) {
        EXPECT_FALSE(xad::parseXadDate(text)) << text;
    }
}

// Feeds the output line by line to one EntryLines reader and writes each outcome as the entry's
// name plus "ok" or its failure text; lines the reader does not claim add nothing.
std::vector<std::string> outcomes(const xad::XadListing& listing, xad::EntryLines::Tool tool,
                                  const std::string& output) {
    // One reader serves the whole output, because it remembers the last entry seen.
    xad::EntryLines reader(listing, tool);
    std::vector<std::string> result;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (const auto outcome = reader.read(line)) {
            result.push_back(listing.entries[outcome->index].name +
                             (outcome->ok ? " ok" : " " + outcome->failure));
        }
    }
    return result;
}

TEST(EntryLines, FollowRecordedUnarAndLsarOutput) {
    const xad::XadListing listing = recordedListing();
    // unar lines are indented and carry a size, and "Fotos ok" shows the folder entry is counted
    // like a file.
    EXPECT_THAT(outcomes(listing, xad::EntryLines::Tool::unar, fixture("unar/1.10.1/extract-rar5.txt")),
                ElementsAre("notes (draft).txt ok", "Fotos ok", "Fotos/a  (1).jpg ok", "Grüße.txt ok"));
    // With a wrong password, lsar's test fails each encrypted entry but still passes the
    // unencrypted folder.
    EXPECT_THAT(outcomes(listing, xad::EntryLines::Tool::lsarTest,
                         fixture("lsar/1.10.1/lsar-test-wrong-password.txt")),
                ElementsAre("notes (draft).txt Wrong password!", "Fotos ok",
                            "Fotos/a  (1).jpg Wrong password!", "Grüße.txt Wrong password!"));
}

TEST(EntryLines, SkippedEntriesAndForeignLinesAreNotCounted) {
    const xad::XadListing listing = recordedListing();
    // Only the failing line counts: the header and summary are not entry lines, and notes
    // (draft).txt at index 0 comes after index 2 was already seen.
    EXPECT_THAT(outcomes(listing, xad::EntryLines::Tool::unar,
                         "names.rar: RAR 5\n"
                         "  Fotos/a  (1).jpg  (3 B)... Failed! (Wrong checksum)\n"
                         "  notes (draft).txt  (6 B)... OK.\n" // behind the last one seen
                         "Extraction to directory \"x\" failed (1 file failed.)\n"),
                ElementsAre("Fotos/a  (1).jpg Failed! (Wrong checksum)"));
}

// Big entries take a while: they are named from the line still being written.
TEST(EntryLines, NameAnEntryAsItsLineBegins) {
    const xad::XadListing listing = recordedListing();
    xad::EntryLines unar(listing, xad::EntryLines::Tool::unar);
    // starting names entry 2 as soon as the line reaches the "... " before the result, and without
    // it returns nothing.
    EXPECT_EQ(unar.starting("  Fotos/a  (1).jpg  (3 B)... "), 2u);
    EXPECT_FALSE(unar.starting("  Fotos/a  (1).jpg  (3 B)"));
    EXPECT_FALSE(unar.starting("names.rar: "));
    ASSERT_TRUE(unar.read("  Fotos/a  (1).jpg  (3 B)... OK."));
    EXPECT_FALSE(unar.starting("  notes (draft).txt  (6 B)... ")); // behind the last one seen
    EXPECT_EQ(unar.starting("  Grüße.txt  (3 B)... "), 3u);

    xad::EntryLines lsar(listing, xad::EntryLines::Tool::lsarTest);
    // lsar test lines carry no indent and no size, just the name and "... ".
    EXPECT_EQ(lsar.starting("notes (draft).txt... "), 0u);

    std::vector<std::string> partials;
    // The first callback takes whole lines and ignores them here; the second receives the
    // unfinished tail of the stream.
    xad::PromptFilter filter([](std::string_view) {},
                             [&](std::string_view text) { partials.emplace_back(text); });
    filter.feed("x.rar: RAR 5\n  a.txt  (1 B)... ");
    filter.feed("OK.\n");
    // The unfinished line is reported once, and completing it with "OK.\n" adds no further
    // partial.
    EXPECT_THAT(partials, ElementsAre("  a.txt  (1 B)... "));
}

// The transcript of unar on a terminal, cut into pieces in different ways.
TEST(PromptFilter, StripsTheQuestionWhereverTheChunksEnd) {
    const std::string transcript = "enc.rar: RAR 5\n"
                                   "  hello.txt  (10 B)... This archive requires a password to unpack.\n"
                                   "Password (will not be shown): \n"
                                   "OK.\n"
                                   "  dir/  (dir)... OK.\n"
                                   "Successfully extracted.";
    const std::string question = "Password (will not be shown): ";
    // answerAt is the offset just past the question, where the tool waits for an answer.
    const std::size_t answerAt = transcript.find(question) + question.size();
    // Pieces of 1 and 7 bytes cut the question at many points, and a piece of the whole size feeds
    // each part at once.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, transcript.size()}) {
        SCOPED_TRACE(piece);
        std::vector<std::string> lines;
        xad::PromptFilter filter([&](std::string_view line) { lines.emplace_back(line); });
        int asked = 0;
        // The tool writes no further until it has the answer.
        for (std::size_t at = 0; at < answerAt; at += piece) {
            // The last chunk before answerAt is clipped, so no chunk crosses the answer point.
            asked += filter.feed(std::string_view(transcript).substr(at, std::min(piece, answerAt - at)));
        }
        for (std::size_t at = answerAt; at < transcript.size(); at += piece) {
            asked += filter.feed(std::string_view(transcript).substr(at, piece));
        }
        // finish flushes the last line, which has no newline.
        filter.finish();
        // feed returns how many questions it found, and the transcript holds one.
        EXPECT_EQ(asked, 1);
        // The password notice and the question line are removed, and "OK." is joined back onto its
        // entry line.
        EXPECT_THAT(lines, ElementsAre("enc.rar: RAR 5", "  hello.txt  (10 B)... OK.", "  dir/  (dir)... OK.",
                                       "Successfully extracted."));
    }
}

TEST(RarVolumes, EndHeaderTellsWhetherAnotherVolumeFollows) {
    TempDir dir;
    Rar5Options options;
    // With 2000 data bytes per volume, 5000 bytes of a.txt plus one byte of b.txt need three
    // volumes.
    options.volumeDataSize = 2000;
    const std::vector<std::string> volumes =
        makeRar5Volumes({{"a.txt", std::string(5000, 'a')}, {"b.txt", "b"}}, options);
    ASSERT_EQ(volumes.size(), 3u);
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        writeFile(dir / ("v" + std::to_string(i)), volumes[i]);
    }
    // Every volume but the last has an end header saying another volume follows.
    EXPECT_TRUE(xad::continuesInNextVolume(dir / "v0"));
    EXPECT_TRUE(xad::continuesInNextVolume(dir / "v1"));
    EXPECT_FALSE(xad::continuesInNextVolume(dir / "v2"));

    options.password = "pw";
    options.encryptHeaders = true;
    writeFile(dir / "single", makeRar5({{"a.txt", "a"}}));
    writeFile(dir / "hidden", makeRar5({{"a.txt", "a"}}, options));
    writeFile(dir / "text", "Rar!");
    // A single-volume archive, one with encrypted headers, a bare signature string and a missing
    // file all report no next volume.
    EXPECT_FALSE(xad::continuesInNextVolume(dir / "single"));
    EXPECT_FALSE(xad::continuesInNextVolume(dir / "hidden"));
    EXPECT_FALSE(xad::continuesInNextVolume(dir / "text"));
    EXPECT_FALSE(xad::continuesInNextVolume(dir / "missing"));
}

// A header whose data size is near 2^64 must not wrap the read position
// around onto bytes that look like an end header of a set.
TEST(RarVolumes, ImpossibleHeaderSizesAreDamageNotAnotherVolume) {
    // Encodes a RAR 5 variable-length integer: seven bits per byte, lowest first, with the high
    // bit set on every byte but the last. After nine continuation bytes the rest goes into a
    // tenth, so 0ull - 96 takes ten bytes and 108 takes one.
    const auto vint = [](std::uint64_t value) {
        std::string bytes;
        for (int i = 0; i < 9 && value > 0x7f; ++i, value >>= 7) {
            bytes += static_cast<char>(0x80 | (value & 0x7f));
        }
        return bytes + static_cast<char>(value);
    };
    // Header at 8: its sizes add up to 12 modulo 2^64, from where it ends (at 25).
    std::string archive = std::string("Rar!\x1A\x07\x01\x00", 8) + "CRC." + vint(108);
    // vint(0ull - 96) is a data size of 2^64 - 96, which wraps with the header size 108 to 12.
    archive += vint(1) + vint(0x0002) + vint(0ull - 96); // main header, data area
    // Eight signature bytes, four CRC bytes, three one-byte values and the ten-byte size make 25.
    ASSERT_EQ(archive.size(), 25u);
    // The wrapped 12, counted from offset 13 just past the size field, reaches 25, where these
    // bytes read as an end header announcing more volumes.
    archive += "CRC." + vint(3) + vint(5) + vint(0) + vint(0x0001); // end header: more volumes
    TempDir dir;
    writeFile(dir / "damaged.rar", archive);
    EXPECT_FALSE(xad::continuesInNextVolume(dir / "damaged.rar"));
}

// A stand-in that asks like unar does: only when standard input and output
// are a terminal, with echo off.
constexpr const char* askingTool = R"(
if [ ! -t 0 ] || [ ! -t 1 ]; then echo "no terminal"; exit 3; fi
printf 'x... This archive requires a password to unpack.\nPassword (will not be shown): '
stty -echo; read -r pw; stty echo; printf '\n'
printf 'OK.\ngot:%s\n' "$pw"
echo "to stderr" >&2
exit 5
)";

TEST(XadProcess, AnswersTheQuestionOnATerminal) {
    TempDir dir;
    FakeTool tool(dir / "asker", askingTool);
    std::vector<std::string> lines;
    // The password is passed as a separate argument, and the script only answers when standard
    // input and output are a terminal.
    const int status = xad::runXad(tool.path(), {"-o", "x"}, std::string("pass word"),
                                   [&](std::string_view l) { lines.emplace_back(l); });
    // The tool's own exit status comes back unchanged.
    EXPECT_EQ(status, 5);
    // The question and the newline after the hidden answer are removed, and stderr text arrives in
    // the same line stream.
    EXPECT_THAT(lines, ElementsAre("x... OK.", "got:pass word", "to stderr"));
    // The password travelled through the terminal, not the command line.
    EXPECT_THAT(tool.calls(), ElementsAre(ElementsAre("-o", "x")));
}

TEST(XadProcess, RunsWithoutATerminalWhenNoPasswordIsGiven) {
    TempDir dir;
    FakeTool tool(dir / "asker", askingTool);
    std::vector<std::string> lines;
    // With std::nullopt there is no terminal, so the script takes its exit status 3 branch.
    const int status =
        xad::runXad(tool.path(), {}, std::nullopt, [&](std::string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(status, 3);
    EXPECT_THAT(lines, ElementsAre("no terminal"));
}

} // namespace
} // namespace loomia::test
