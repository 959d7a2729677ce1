// The entry count read from a ZIP's end record sizes the listing's rows, so
// it must match what the writers store and must give up on any end record
// that does not agree with itself (a hostile count must not reserve memory).
#include "engine/formats/zip/ZipEntryCount.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;

namespace {

// Encodes value in little-endian order into the given number of bytes, e.g. little(0x1234, 2)
// gives the bytes 0x34, 0x12.
std::string little(std::uint64_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) {
        text += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return text;
}

// An end-of-central-directory record.
std::string endRecord(std::uint64_t entries, std::uint64_t size, std::uint64_t offset,
                      const std::string& comment = {}) {
    // The fields are the signature, two 2-byte disk numbers written as one 4-byte zero, the entry
    // count for this disk and in total, the directory size, the directory offset and the comment
    // length, which makes 22 bytes before the comment.
    return std::string("PK\x05\x06", 4) + little(0, 4) + little(entries, 2) + little(entries, 2) +
           little(size, 4) + little(offset, 4) + little(comment.size(), 2) + comment;
}

void appendTo(const fs::path& file, const std::string& bytes) {
    // Opened in binary append mode so the bytes go after what is already there, unchanged.
    std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

// A tree of 12 files in 3 folders.
fs::path makeTree(const fs::path& parent) {
    const fs::path root = parent / "tree";
    for (int folder = 0; folder < 3; ++folder) {
        for (int file = 0; file < 4; ++file) {
            // Files hold 0, 100, 200 and 300 bytes, so each folder also has an empty file.
            writeFile(root / ("d" + std::to_string(folder)) / ("f" + std::to_string(file) + ".txt"),
                      std::string(100 * file, 'x'));
        }
    }
    return root;
}

} // namespace

TEST(ZipEntryCount, MatchesWhatTheWritersStore) {
    TempDir dir;
    makeTree(dir.path());
    const fs::path bsdtarZip = dir / "bsdtar.zip";
    // Both bsdtar and 7zz must be installed; the count is checked against the archives each of
    // them writes.
    ASSERT_EQ(runProgram(findProgram("bsdtar"), {"--format", "zip", "-cf", bsdtarZip.string(), "tree"},
                         {.cwd = dir.path()})
                  .status,
              0);
    const fs::path sevenZip = dir / "7zz.zip";
    ASSERT_EQ(
        runProgram(findProgram("7zz"), {"a", "-tzip", "-bd", sevenZip.string(), "tree"}, {.cwd = dir.path()})
            .status,
        0);
    // The tree, its three folders and twelve files.
    EXPECT_EQ(zipEntryCount(bsdtarZip), std::optional<std::size_t>(16));
    EXPECT_EQ(zipEntryCount(sevenZip), std::optional<std::size_t>(16));

    // A comment after the end record, as zip -z writes it.
    const fs::path commented = dir / "commented.zip";
    fs::copy_file(sevenZip, commented);
    // The comment holds the end-record signature on purpose, so a search that takes the first
    // signature it finds from the end would read a bogus record.
    const std::string comment = "PK\x05\x06 looks like a record but is text";
    // zip -z reads the new comment from standard input up to a line holding only ".", which is why
    // the input ends that way.
    ASSERT_EQ(runProgram(findProgram("zip"), {"-z", commented.string()}, {.input = comment + "\n.\n"}).status,
              0);
    EXPECT_EQ(zipEntryCount(commented), std::optional<std::size_t>(16));
}

TEST(ZipEntryCount, GivesUpOnEndRecordsThatDisagree) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::size_t> count;
    };
    // 46 bytes is the fixed part of a ZIP central directory header, so 138 bytes is the least that
    // three entries can take.
    const std::string directory(3 * 46, 'c');
    // Worked checks: 60000 entries would need at least 60000 * 46 = 2,760,000 bytes, more than the
    // 138 given; offset 10 plus size 138 ends at 148, past the record's start at 138; 21 bytes is
    // one short of the 22-byte record; "MZ" shifts the directory to offset 2.
    const std::vector<Case> cases{
        {"an empty archive", endRecord(0, 0, 0), 0},
        {"three entries in their directory", directory + endRecord(3, directory.size(), 0), 3},
        {"after data in front (a self-extractor)", "MZ" + directory + endRecord(3, directory.size(), 2), 3},
        {"more entries than the directory holds", directory + endRecord(60000, directory.size(), 0),
         std::nullopt},
        {"a directory larger than what precedes the record", endRecord(3, directory.size(), 0), std::nullopt},
        {"a directory running into the record", directory + endRecord(3, directory.size(), 10), std::nullopt},
        {"bytes after the record that its comment length leaves out",
         directory + endRecord(3, directory.size(), 0) + "ab", std::nullopt},
        {"a record cut short", endRecord(0, 0, 0).substr(0, 21), std::nullopt},
        {"no record at all", std::string(5000, 'z'), std::nullopt},
        {"nothing", "", std::nullopt},
    };
    TempDir dir;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const fs::path file = dir / "case.zip";
        writeFile(file, test.bytes);
        // SCOPED_TRACE above labels any failure with the case's description.
        EXPECT_EQ(zipEntryCount(file), test.count);
    }
}

TEST(ZipEntryCount, ReadsTheZip64Count) {
    // 70,000 entries need the ZIP64 end record; the directory's room is a
    // hole in a sparse file.
    constexpr std::uint64_t entries = 70000;
    // 70,000 entries is more than the 65,535 that the classic record's 2-byte field can hold, and
    // 70,000 * 46 = 3,220,000 bytes of directory room.
    constexpr std::uint64_t directorySize = entries * 46;
    TempDir dir;
    const fs::path file = dir / "wide.zip";
    writeFile(file, "");
    // resize_file leaves the directory area as a hole in a sparse file, so the test does not write
    // 3 MB.
    fs::resize_file(file, directorySize);
    const std::uint64_t recordAt = directorySize;
    // ZIP64 end record: remaining length 44, version 45 twice, disks 0, the 8-byte entry counts,
    // the directory size and directory offset 0.
    appendTo(file, std::string("PK\x06\x06", 4) + little(44, 8) + little(45, 2) + little(45, 2) +
                       little(0, 4) + little(0, 4) + little(entries, 8) + little(entries, 8) +
                       little(directorySize, 8) + little(0, 8));
    // The locator gives the ZIP64 record's offset, recordAt, and a total of one disk.
    appendTo(file, std::string("PK\x06\x07", 4) + little(0, 4) + little(recordAt, 8) + little(1, 4));
    // The classic record's fields are at their all-ones maximum, which is the marker that sends
    // the reader to the ZIP64 record.
    appendTo(file, endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF));
    EXPECT_EQ(zipEntryCount(file), std::optional<std::size_t>(entries));

    // A locator pointing past itself is not followed.
    const fs::path broken = dir / "broken.zip";
    // The locator points to offset 1,048,576, far beyond this small file and past the locator
    // itself.
    writeFile(broken, std::string("PK\x06\x07", 4) + little(0, 4) + little(1 << 20, 8) + little(1, 4) +
                          endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF));
    EXPECT_EQ(zipEntryCount(broken), std::nullopt);
}

TEST(ZipEntryCount, NeverWaitsOnANamedPipe) {
    TempDir dir;
    const fs::path fifo = dir / "pipe.zip";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The FIFO has no writer, so opening it for reading could block; the call returns nullopt
    // instead of waiting.
    EXPECT_EQ(zipEntryCount(fifo), std::nullopt);
    EXPECT_EQ(zipEntryCount(dir / "missing.zip"), std::nullopt);
}
