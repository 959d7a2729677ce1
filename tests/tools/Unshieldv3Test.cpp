// unshieldv3 on InstallShield 3 archives the tests build: listing, extraction
// and the refusal of damaged or hostile archives.
#include "support/Is3Writer.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <random>
#include <regex>

namespace loomia::test {
namespace {

// Exercises the unshieldv3 tool on archives that buildIs3 writes. It covers plain and verbose
// listings, extraction of stored and compressed members with their dates, and failure on damaged
// headers, damaged data, unsafe paths, directory links and existing files. Each test writes an
// archive into a TempDir, runs the tool with runProgram, and checks the exit status, the output
// and the files left on disk. Is3Layout reports where file records lie, so damage cases can patch
// fields with putU16 and putU32 before the archive is written. unshield is the tool's path under
// the test resources.
const std::filesystem::path unshield =
    std::filesystem::path(LOOMIA_TEST_RESOURCES) / "Tools/shared/unshieldv3";

// The folders use backslashes, and the listing must show them with slashes. The third member sets
// its own DOS date and time: the year offset from 1980 is shifted by 9, the month by 5 and the day
// sits in the low bits; hours shift by 11, minutes by 5, and seconds are halved, so 58 is stored
// as 29 and lists as 23:59:58. Members without these fields are expected to list as 2001-02-03
// 04:05:06.
std::vector<Is3TestFile> sampleFiles() {
    return {
        {.folder = "", .name = "README.TXT", .data = "Read me first.\r\n", .compressed = false},
        {.folder = "PROGRAM", .name = "SETUP.INI", .data = "[Setup]\r\nName=Demo\r\n"},
        {.folder = "PROGRAM\\DATA",
         .name = "GR\xDC\xDF"
                 "E.DAT", // "GRÜßE.DAT" in code page 1252
         .data = std::string(3000, 'x') + "end",
         .dosDate = (1997 - 1980) << 9 | 12 << 5 | 31,
         .dosTime = 23 << 11 | 59 << 5 | 58 / 2},
        {.folder = "PROGRAM\\DATA", .name = "EMPTY.DAT", .data = ""},
    };
}

// Builds the expected time in the local zone. tm_isdst = -1 lets mktime decide whether daylight
// saving applies on that date, so the result matches a member time read as local.
std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Uses EXPECT because gtest's ASSERT cannot be used in a function that returns a value; if stat
// fails, the zeroed st_mtime is returned.
std::time_t modifiedTime(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info.st_mtime;
}

// Counts files and folders at every depth; by default the iterator does not descend through
// directory symbolic links.
std::size_t countItems(const std::filesystem::path& folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        ++count;
    }
    return count;
}

TEST(Unshieldv3, VerboseListingGivesPathSizeAndDateForTheEngineExpression) {
    TempDir dir;
    writeFile(dir / "data.z", buildIs3(sampleFiles()));
    const ProgramResult result = runProgram(unshield, {"list", "-v", (dir / "data.z").string()});
    ASSERT_EQ(result.status, 0) << result.output;
    // Sizes are raw byte counts: "Read me first.\r\n" is 16 bytes and "[Setup]\r\nName=Demo\r\n"
    // is 20. The code page 1252 name must come out as UTF-8.
    EXPECT_EQ(result.output, "README.TXT  16  2001-02-03 04:05:06\n"
                             "PROGRAM/SETUP.INI  20  2001-02-03 04:05:06\n"
                             "PROGRAM/DATA/GR\u00DC\u00DFE.DAT  3003  1997-12-31 23:59:58\n"
                             "PROGRAM/DATA/EMPTY.DAT  0  2001-02-03 04:05:06\n");

    // The listing expression the engine applies, line by line.
    const std::regex row(R"(^(.*?)\s+([0-9]+)\s+([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]+)\s*$)",
                         std::regex::ECMAScript | std::regex::multiline);
    // The lazy first group, with multiline anchors, takes each line's path, and a path containing
    // spaces still comes out whole because the size and date must reach the end of the line.
    std::vector<std::string> paths;
    for (auto it = std::sregex_iterator(result.output.begin(), result.output.end(), row);
         it != std::sregex_iterator(); ++it) {
        paths.push_back((*it)[1]);
    }
    EXPECT_EQ(paths,
              (std::vector<std::string>{"README.TXT", "PROGRAM/SETUP.INI", "PROGRAM/DATA/GR\u00DC\u00DFE.DAT",
                                        "PROGRAM/DATA/EMPTY.DAT"}));
}

TEST(Unshieldv3, PlainListingGivesPathsOnly) {
    TempDir dir;
    writeFile(dir / "data.is3", buildIs3(sampleFiles()));
    const ProgramResult result = runProgram(unshield, {"list", (dir / "data.is3").string()});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output,
              "README.TXT\nPROGRAM/SETUP.INI\nPROGRAM/DATA/GR\u00DC\u00DFE.DAT\nPROGRAM/DATA/EMPTY.DAT\n");
}

// Named setup.bin rather than data.z or data.is3, the archive must still be recognised by its
// content.
TEST(Unshieldv3, SetupBinWithTheSignatureIsReadWhateverItsName) {
    TempDir dir;
    writeFile(dir / "setup.bin", buildIs3({{.folder = "", .name = "A.EXE", .data = "MZ"}}));
    const ProgramResult result = runProgram(unshield, {"list", "-v", (dir / "setup.bin").string()});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "A.EXE  2  2001-02-03 04:05:06\n");
}

TEST(Unshieldv3, ExtractsStoredAndCompressedFilesWithTheirDates) {
    TempDir dir;
    writeFile(dir / "data.z", buildIs3(sampleFiles()));
    const auto target = dir / "out";
    const ProgramResult result =
        runProgram(unshield, {"extract", (dir / "data.z").string(), target.string()});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(readFile(target / "README.TXT"), "Read me first.\r\n");
    EXPECT_EQ(readFile(target / "PROGRAM/SETUP.INI"), "[Setup]\r\nName=Demo\r\n");
    EXPECT_EQ(readFile(target / "PROGRAM/DATA/GR\u00DC\u00DFE.DAT"), std::string(3000, 'x') + "end");
    EXPECT_EQ(readFile(target / "PROGRAM/DATA/EMPTY.DAT"), "");
    EXPECT_EQ(countItems(target), 6u); // four files, two folders
    EXPECT_EQ(modifiedTime(target / "README.TXT"), localTime(2001, 2, 3, 4, 5, 6));
    EXPECT_EQ(modifiedTime(target / "PROGRAM/DATA/GR\u00DC\u00DFE.DAT"), localTime(1997, 12, 31, 23, 59, 58));
}

TEST(Unshieldv3, ExtractsBinaryDataLargerThanTheDictionary) {
    // The fixed seed makes the 200000 bytes the same on every run, and the cast keeps the low
    // eight bits of each draw.
    std::mt19937 random(7);
    std::string data(200000, '\0');
    for (char& c : data) {
        c = static_cast<char>(random());
    }
    TempDir dir;
    writeFile(dir / "data.z", buildIs3({{.folder = "", .name = "BLOB.BIN", .data = data}}));
    const ProgramResult result =
        runProgram(unshield, {"extract", (dir / "data.z").string(), (dir / "out").string()});
    ASSERT_EQ(result.status, 0) << result.output;
    // The round trip must reproduce every byte of the random data.
    EXPECT_EQ(readFile(dir / "out/BLOB.BIN"), data);
}

// One damage case. files builds the archive, apply (which may be empty) corrupts the built bytes
// using the layout, and message is a substring that both the listing and extraction errors must
// contain.
struct Damage {
    const char* name;
    std::vector<Is3TestFile> files;
    std::function<void(std::string&, const Is3Layout&)> apply;
    const char* message;
    bool listingFails = true; // members that are only unsafe to write are still listed
};

std::vector<Damage> damages() {
    // The first seven cases patch one field or the length of a one-member archive. The last four
    // build unsafe paths directly, so they need no patch and their listing still succeeds.
    const std::vector<Is3TestFile> one = {{.folder = "SUB", .name = "A.TXT", .data = "alpha"}};
    return {
        {"signature", one, [](std::string& a, const Is3Layout&) { a[3] = 0; }, "signature missing"},
        {"truncated header", one, [](std::string& a, const Is3Layout&) { a.resize(100); },
         "header is truncated"},
        {"truncated records", one,
         [](std::string& a, const Is3Layout& l) { a.resize(l.fileRecordOffsets[0] + 10); },
         "runs past the end"},
        {"contents beyond the end", one, [](std::string& a, const Is3Layout&) { putU32(a, 41, 0x7FFFFFF0); },
         "table of contents lies outside"},
        {"data beyond the end", one,
         [](std::string& a, const Is3Layout& l) { putU32(a, l.fileRecordOffsets[0] + 11, 0xFFFFFFF0); },
         "lies outside the file"},
        {"folder index", one,
         [](std::string& a, const Is3Layout& l) { putU16(a, l.fileRecordOffsets[0] + 1, 5); },
         "names folder 5"},
        {"record size", one,
         [](std::string& a, const Is3Layout& l) { putU16(a, l.fileRecordOffsets[0] + 23, 12); }, "too short"},
        {"parent folder", {{.folder = "..\\..", .name = "EVIL.TXT", .data = "x"}}, nullptr, "unsafe", false},
        {"parent in name", {{.folder = "", .name = "..\\EVIL.TXT", .data = "x"}}, nullptr, "unsafe", false},
        {"absolute folder", {{.folder = "\\TMP", .name = "EVIL.TXT", .data = "x"}}, nullptr, "unsafe", false},
        {"drive letter",
         {{.folder = "C:\\WINDOWS", .name = "EVIL.TXT", .data = "x"}},
         nullptr,
         "unsafe",
         false},
    };
}

TEST(Unshieldv3, DamagedOrHostileArchivesFailBeforeWritingAnything) {
    for (const Damage& damage : damages()) {
        SCOPED_TRACE(damage.name);
        TempDir dir;
        Is3Layout layout;
        std::string archive = buildIs3(damage.files, &layout);
        // Cases with a null apply are written exactly as built.
        if (damage.apply) {
            damage.apply(archive, layout);
        }
        // The archive sits in work/ and the target work/out/in is two levels deeper, so any folder
        // the tool creates before failing would show in the count.
        writeFile(dir / "work/data.z", archive);
        const ProgramResult listing = runProgram(unshield, {"list", "-v", (dir / "work/data.z").string()});
        if (damage.listingFails) {
            EXPECT_EQ(listing.status, 1) << listing.output;
            EXPECT_NE(listing.output.find(damage.message), std::string::npos) << listing.output;
        } else {
            EXPECT_EQ(listing.status, 0) << listing.output;
        }
        const ProgramResult extraction =
            runProgram(unshield, {"extract", (dir / "work/data.z").string(), (dir / "work/out/in").string()});
        // Extraction fails in every case, including those whose listing succeeds.
        EXPECT_EQ(extraction.status, 1) << extraction.output;
        EXPECT_NE(extraction.output.find(damage.message), std::string::npos) << extraction.output;
        EXPECT_EQ(countItems(dir.path()), 2u); // work and work/data.z: no target, nothing beside it
    }
}

TEST(Unshieldv3, DamagedDataFailsAndLeavesNoHalfFile) {
    // broken names the member that must not exist in out after the failed extraction.
    struct Case {
        const char* name;
        std::function<void(std::string&, const Is3Layout&)> apply;
        const char* message;
        const char* broken;
    };
    const std::vector<Case> cases = {
        {"stream cut short",
         [](std::string& a, const Is3Layout& l) { putU32(a, l.fileRecordOffsets[1] + 7, 6); }, "B.TXT",
         "B.TXT"},
        // The decoder goes on past the end of its input: without a stop
        // there, this wrote the whole stated size (here 4 GB) first.
        {"stream cut short, huge stated size",
         [](std::string& a, const Is3Layout& l) {
             // The same cut as the first case, combined with a stated size of 0xFFFFFFFF.
             putU32(a, l.fileRecordOffsets[1] + 3, 0xFFFFFFFF);
             putU32(a, l.fileRecordOffsets[1] + 7, 6);
         },
         "compressed data of B.TXT is cut short", "B.TXT"},
        {"more data than stated",
         [](std::string& a, const Is3Layout& l) { putU32(a, l.fileRecordOffsets[1] + 3, 4); },
         "more than its stated size", "B.TXT"},
        {"less data than stated",
         [](std::string& a, const Is3Layout& l) { putU32(a, l.fileRecordOffsets[1] + 3, 99); },
         "instead of 99", "B.TXT"},
        {"stored size differs",
         [](std::string& a, const Is3Layout& l) { putU32(a, l.fileRecordOffsets[0] + 3, 2); }, "wrong size",
         "A.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Is3Layout layout;
        // A.TXT is stored and B.TXT is packed, so both the copying path and the decoding path can
        // be damaged.
        std::string archive =
            buildIs3({{.folder = "", .name = "A.TXT", .data = "stored", .compressed = false},
                      {.folder = "", .name = "B.TXT", .data = "compressed text"}},
                     &layout);
        c.apply(archive, layout);
        writeFile(dir / "data.z", archive);
        const ProgramResult result =
            runProgram(unshield, {"extract", (dir / "data.z").string(), (dir / "out").string()});
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
        // A member that failed must be absent from out, not left half written.
        EXPECT_FALSE(std::filesystem::exists(dir / "out" / c.broken));
    }
}

TEST(Unshieldv3, NeverFollowsALinkInTheTargetNorOverwrites) {
    TempDir dir;
    std::filesystem::create_directories(dir / "outside");
    std::filesystem::create_directories(dir / "out");
    // out/SUB links to outside, so a member in SUB would land outside the target if the link were
    // followed.
    std::filesystem::create_directory_symlink(dir / "outside", dir / "out/SUB");
    writeFile(dir / "linked.z", buildIs3({{.folder = "SUB", .name = "A.TXT", .data = "alpha"}}));
    ProgramResult result =
        runProgram(unshield, {"extract", (dir / "linked.z").string(), (dir / "out").string()});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("refusing to follow"), std::string::npos) << result.output;
    // Nothing may have been written through the link.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "outside"));

    // A file already in the target must make the extraction fail with status 1 and keep its own
    // content.
    writeFile(dir / "out/KEEP.TXT", "mine");
    writeFile(dir / "keep.z", buildIs3({{.folder = "", .name = "KEEP.TXT", .data = "theirs"}}));
    result = runProgram(unshield, {"extract", (dir / "keep.z").string(), (dir / "out").string()});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("not overwritten"), std::string::npos) << result.output;
    EXPECT_EQ(readFile(dir / "out/KEEP.TXT"), "mine");
}

} // namespace
} // namespace loomia::test
