// Tools/shared/7zz: RAR archives answered from lsar/unar in 7-Zip's shape,
// everything else handed to the real 7zz.
#include "RarArchives.h"
#include "support/ProgramRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <sstream>

namespace loomia::test {
namespace {

using ::testing::HasSubstr;
using Record = std::map<std::string, std::string>;

// Checks a 7zz replacement program. RAR archives (plain, RAR4, encrypted, with hidden names,
// damaged, cut into numbered pieces or split into old-style volumes) must be listed, tested and
// extracted with 7zz's output lines and exit codes. Any other archive or command must give exactly
// what the real 7zz gives. Each test runs the program through bridge or runProgram and reads its
// output, and records turns "-slt" listings into key/value maps for field checks. RarArchives is
// built fresh in each test and supplies the archives and their password.
ProgramResult bridge(const std::vector<std::string>& arguments, const std::string& input = {}) {
    return runProgram(sevenZipBridgeProgram, arguments, {.input = input});
}

// Reads "-slt" records the way 7-Zip's technical listing is read: "key = value"
// lines, a record per "Path", empty lines between records.
std::vector<Record> records(const std::string& text) {
    // Records are collected in the order they appear, and current holds the fields of the record
    // being read.
    std::vector<Record> result;
    Record current;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Only the first " = " splits the line, so a key never contains it but a value may: "Path
        // = a = b" gives key "Path" and value "a = b".
        const auto at = line.find(" = ");
        // A record ends at an empty line, or when a second "Path" arrives with no blank line
        // between, so "Path = a\nSize = 1\nPath = b" still gives two records.
        if (line.empty() ||
            (at != std::string::npos && line.substr(0, at) == "Path" && current.contains("Path"))) {
            // Skipping an empty current lets a blank first line, or several blank lines in a row,
            // pass without adding empty records.
            if (!current.empty()) {
                result.push_back(current);
            }
            current.clear();
        }
        // Lines without " = ", such as headings, are dropped, and a key repeated within one record
        // keeps its last value.
        if (at != std::string::npos) {
            current[line.substr(0, at)] = line.substr(at + 3);
        }
    }
    // The last record has no trailing blank line to close it, so it is flushed here.
    if (!current.empty()) {
        result.push_back(current);
    }
    return result;
}

// Lower-cases byte by byte; the unsigned char parameter keeps bytes above 127 out of the negative
// values std::tolower does not accept.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Formats a time the way the Modified field must read it: local time zone, whole seconds. For
// example, 1700000000 gives 2023-11-14 22:13:20 when the zone is UTC.
std::string localTime(std::time_t time) {
    std::tm parts{};
    ::localtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// Each switch set must give the same four records, so the answer cannot depend on the charset
// switch or on whether -p- or an arbitrary password is given.
TEST(SevenZipBridge, ListsRarArchivesAsTechnicalRecords) {
    RarArchives rar;
    // The listing's and the probes' command lines.
    for (const std::vector<std::string>& switches :
         {std::vector<std::string>{"-sccUTF-8", "-p-"}, {"-p-"}, {"-pany"}}) {
        std::vector<std::string> arguments = {"l", "-slt", "-ba"};
        arguments.insert(arguments.end(), switches.begin(), switches.end());
        // The "--" ends the switches, so the archive path is never read as one.
        arguments.insert(arguments.end(), {"--", rar.plain.string()});
        const ProgramResult result = bridge(arguments);
        ASSERT_EQ(result.status, 0) << result.output;
        const std::vector<Record> rows = records(result.output);
        // ASSERT returns from the test when the count is off, so the rows[3] access below never
        // runs on a shorter vector.
        ASSERT_EQ(rows.size(), 4u) << result.output;
        EXPECT_EQ(rows[0].at("Path"), "hello.txt");
        EXPECT_EQ(rows[0].at("Folder"), "-");
        EXPECT_EQ(rows[0].at("Size"), "10");
        // Because the expectation is built with localTime, the check holds in whatever time zone
        // the test runs.
        EXPECT_EQ(rows[0].at("Modified"), localTime(1700000000));
        EXPECT_EQ(rows[0].at("Encrypted"), "-");
        EXPECT_EQ(rows[0].at("CRC"), "F3261C31");
        EXPECT_EQ(rows[1].at("Path"), "dir");
        EXPECT_EQ(rows[1].at("Folder"), "+");
        EXPECT_EQ(rows[2].at("Path"), "dir/inner.txt");
        // The expected size comes from RarArchives::bigData, so the check follows whatever data
        // the archive was built from.
        EXPECT_EQ(rows[2].at("Size"), std::to_string(RarArchives::bigData.size()));
        EXPECT_EQ(rows[3].at("Size"), "0");
    }
}

TEST(SevenZipBridge, AnswersForRar4ArchivesToo) {
    RarArchives rar;
    // The RAR4 archive must list like the RAR5 one: same directory flag, size of the big entry and
    // CRC of the first entry.
    const ProgramResult listed = bridge({"l", "-slt", "-ba", "-sccUTF-8", "-p-", "--", rar.rar4.string()});
    ASSERT_EQ(listed.status, 0) << listed.output;
    const std::vector<Record> rows = records(listed.output);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].at("Path"), "dir");
    EXPECT_EQ(rows[1].at("Folder"), "+");
    EXPECT_EQ(rows[2].at("Size"), std::to_string(RarArchives::bigData.size()));
    EXPECT_EQ(rows[0].at("CRC"), "F3261C31");
    // A bare -p means an empty password, and the test output must still carry the "Type = Rar"
    // line.
    const ProgramResult tested = bridge({"t", "-y", "-p", "--", rar.rar4.string()});
    EXPECT_EQ(tested.status, 0) << tested.output;
    EXPECT_THAT(tested.output, HasSubstr("Type = Rar\n"));
}

// What the password probe looks for: "Encrypted = +" on a line of its own,
// or "wrong password" in any letter case.
TEST(SevenZipBridge, ShowsEncryptionTheWayTheProbeReadsIt) {
    RarArchives rar;
    // With the file data encrypted but the names readable, listing succeeds and marks the entries
    // encrypted.
    const ProgramResult files = bridge({"l", "-slt", "-ba", "-p-", "--", rar.encrypted.string()});
    EXPECT_EQ(files.status, 0);
    EXPECT_THAT(files.output, HasSubstr("\nEncrypted = +\n"));

    // With encrypted names, listing without the password fails with status 2 and a wrong-password
    // message, matched in any letter case through lower.
    const ProgramResult hidden = bridge({"l", "-slt", "-ba", "-p-", "--", rar.hiddenNames.string()});
    EXPECT_EQ(hidden.status, 2);
    EXPECT_THAT(lower(hidden.output), HasSubstr("wrong password"));

    // With the right password the hidden names can be listed, and the entries still show as
    // encrypted.
    const ProgramResult opened =
        bridge({"l", "-slt", "-ba", "-p" + RarArchives::password, "--", rar.hiddenNames.string()});
    EXPECT_EQ(opened.status, 0) << opened.output;
    const std::vector<Record> rows = records(opened.output);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].at("Path"), "dir/inner.txt");
    EXPECT_EQ(rows[2].at("Encrypted"), "+");
}

// Chooses which RarArchives archive a parameterised case runs against.
enum class Kind { plain, encrypted, hiddenNames, damaged };

// One parameterised case: name becomes the test name, switches go before "--", input is fed to
// standard input, and status and text are the expected exit code and an output substring.
struct TestCase {
    std::string name;
    Kind kind;
    std::vector<std::string> switches;
    std::string input;
    int status;
    std::string text;
};

class SevenZipBridgeTest : public ::testing::TestWithParam<TestCase> {};

TEST_P(SevenZipBridgeTest, UsesThePasswordFromArgumentOrStandardInput) {
    const TestCase& c = GetParam();
    RarArchives rar;
    // Any kind not matched by the first three branches, that is hiddenNames, falls through to the
    // last one.
    const std::filesystem::path archive = c.kind == Kind::plain       ? rar.plain
                                          : c.kind == Kind::encrypted ? rar.encrypted
                                          : c.kind == Kind::damaged   ? rar.damaged
                                                                      : rar.hiddenNames;
    std::vector<std::string> arguments = {"t", "-y"};
    arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
    arguments.insert(arguments.end(), {"--", archive.string()});
    const ProgramResult result = bridge(arguments, c.input);
    EXPECT_EQ(result.status, c.status) << result.output;
    EXPECT_THAT(result.output, HasSubstr(c.text));
}

// Built once at namespace scope so the case list can use them; rightLine ends in a newline, as a
// typed answer would.
const std::string right = "-p" + RarArchives::password;
const std::string rightLine = RarArchives::password + "\n";

// Each instance is named from TestCase::name, so names must stay unique and use only letters,
// digits and underscores, as gtest requires. EncryptedInputEnds expects status 255 and "Break
// signaled" when standard input ends before any answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, SevenZipBridgeTest,
    ::testing::Values(
        TestCase{"PlainEmptyPassword", Kind::plain, {"-p"}, "", 0, "Everything is Ok"},
        TestCase{"EncryptedRight", Kind::encrypted, {right}, "", 0, "Everything is Ok"},
        TestCase{"HiddenNamesRight", Kind::hiddenNames, {"-bsp1", right}, "", 0, "Everything is Ok"},
        TestCase{"EncryptedWrong", Kind::encrypted, {"-pwrong"}, "", 2, "Wrong password"},
        TestCase{"HiddenNamesWrong", Kind::hiddenNames, {"-pwrong"}, "", 2, "Wrong password"},
        TestCase{"EncryptedEmpty", Kind::encrypted, {"-p"}, "", 2, "Wrong password"},
        // No -p: 7zz asks on standard input, where the engine puts it.
        TestCase{"EncryptedFromInput", Kind::encrypted, {}, rightLine, 0, "Everything is Ok"},
        TestCase{"HiddenNamesFromInput", Kind::hiddenNames, {}, rightLine, 0, "Everything is Ok"},
        TestCase{"EncryptedWrongFromInput", Kind::encrypted, {}, "wrong\n", 2, "Wrong password"},
        TestCase{"EncryptedInputEnds", Kind::encrypted, {}, "", 255, "Break signaled"},
        TestCase{"DamagedEntry", Kind::damaged, {"-p-"}, "", 2, "CRC Failed : hello.txt"}),
    [](const auto& test) { return test.param.name; });

TEST(SevenZipBridge, ExtractsWithoutOverwriting) {
    RarArchives rar;
    const std::filesystem::path out = rar.dir / "out";
    // -aos keeps existing files; -bsp1 and -bb1 ask for progress and per-file lines, which are
    // checked below as "100%" and "- dir/inner.txt".
    const ProgramResult result = bridge({"x", "-y", "-bsp1", "-bb1", "-p" + RarArchives::password, "-aos",
                                         "-o" + out.string(), "--", rar.encrypted.string()});
    EXPECT_EQ(result.status, 0) << result.output;
    RarArchives::expectExtracted(out);
    EXPECT_THAT(result.output, HasSubstr("- dir/inner.txt\n"));
    EXPECT_THAT(result.output, HasSubstr("100%\n"));

    // A file the user changed must survive a second extraction into the same folder.
    writeFile(out / "hello.txt", "mine");
    // No -p this time, so the password comes on standard input instead.
    const ProgramResult again =
        bridge({"x", "-y", "-aos", "-o" + out.string(), "--", rar.hiddenNames.string()},
               RarArchives::password + "\n");
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(readFile(out / "hello.txt"), "mine");

    // A wrong password, into a separate folder, must fail with status 2 and name hello.txt in the
    // error.
    const ProgramResult wrong = bridge(
        {"x", "-y", "-pwrong", "-aos", "-o" + (rar.dir / "wrong").string(), "--", rar.encrypted.string()});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_THAT(wrong.output, HasSubstr("ERROR: Wrong password : hello.txt"));
}

// A RAR archive cut into pieces by a file splitter, as 7-Zip reads x.001.
TEST(SevenZipBridge, ReadsRarArchivesCutIntoNumberedPieces) {
    RarArchives rar;
    const std::string bytes = readFile(rar.encrypted);
    // The cut gives pieces of cut bytes, cut bytes and the remainder, so 100 bytes would split as
    // 33, 33 and 34.
    const std::size_t cut = bytes.size() / 3;
    writeFile(rar.dir / "set.rar.001", bytes.substr(0, cut));
    writeFile(rar.dir / "set.rar.002", bytes.substr(cut, cut));
    writeFile(rar.dir / "set.rar.003", bytes.substr(2 * cut));
    const std::string first = (rar.dir / "set.rar.001").string();
    TempDir scratch;
    // TMPDIR points at an empty scratch folder, so any temporary file the bridge leaves behind
    // fails the is_empty check at the end.
    const std::vector<std::string> environment = {"TMPDIR=" + scratch.path().string()};

    // Only the first piece is named, so the bridge must find .002 and .003 beside it.
    const ProgramResult listed = runProgram(sevenZipBridgeProgram, {"l", "-slt", "-ba", "-p-", "--", first},
                                            {.environment = environment});
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_EQ(records(listed.output).size(), 4u);

    const ProgramResult extracted = runProgram(sevenZipBridgeProgram,
                                               {"x", "-y", "-p" + RarArchives::password, "-aos", "-snld20",
                                                "-o" + (rar.dir / "out").string(), "--", first},
                                               {.environment = environment});
    EXPECT_EQ(extracted.status, 0) << extracted.output;
    RarArchives::expectExtracted(rar.dir / "out");
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path())); // the joined copy is gone
}

TEST(SevenZipBridge, ReadsOldStyleVolumeSetsAndFailsWithoutTheNextVolume) {
    RarArchives rar;
    // Only the first volume is passed, so the bridge must find the rest by name.
    const auto volumes = rar.writeVolumes(RarArchives::Naming::oldStyle);
    const ProgramResult listed = bridge({"l", "-slt", "-ba", "-sccUTF-8", "-p-", "--", volumes[0].string()});
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_EQ(records(listed.output).size(), 4u);
    const ProgramResult tested = bridge({"t", "-y", "-p-", "--", volumes[0].string()});
    EXPECT_EQ(tested.status, 0) << tested.output;

    // Without the third volume the set is incomplete, and both listing and testing must fail with
    // status 2.
    std::filesystem::remove(volumes[2]);
    EXPECT_EQ(bridge({"l", "-slt", "-ba", "-p-", "--", volumes[0].string()}).status, 2);
    EXPECT_EQ(bridge({"t", "-y", "-p-", "--", volumes[0].string()}).status, 2);
}

// The private links and joined copies go also when no password comes.
TEST(SevenZipBridge, RemovesItsScratchFilesWhenThePasswordIsMissing) {
    RarArchives rar;
    // The volumes are written encrypted, and with no -p and empty input the password question gets
    // no answer.
    const auto volumes = rar.writeVolumes(RarArchives::Naming::oldStyle, RarArchives::password);
    TempDir scratch;
    const ProgramResult result = runProgram(sevenZipBridgeProgram, {"t", "-y", "--", volumes[0].string()},
                                            {.environment = {"TMPDIR=" + scratch.path().string()}});
    // Status 255 with "Break signaled" is the same outcome as an unanswered password in
    // EncryptedInputEnds.
    EXPECT_EQ(result.status, 255) << result.output;
    EXPECT_THAT(result.output, HasSubstr("Break signaled"));
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

// Other archives reach the real 7zz untouched: same output, same status,
// standard input included.
TEST(SevenZipBridge, HandsOtherArchivesToTheReal7zz) {
    TempDir dir;
    writeFile(dir / "a.txt", "alpha\n");
    // -mhe=on encrypts the 7z headers as well, so even its listing depends on the password.
    ASSERT_EQ(runProgram(LOOMIA_TEST_REAL_7ZZ, {"a", "-bd", "-psecret", "-mhe=on", (dir / "s.7z").string(),
                                                (dir / "a.txt").string()})
                  .status,
              0);
    ASSERT_EQ(
        runProgram(LOOMIA_TEST_REAL_7ZZ, {"a", "-bd", (dir / "p.zip").string(), (dir / "a.txt").string()})
            .status,
        0);
    // Text under a .rar name must also reach the real 7zz, so the file name alone must not select
    // the RAR path.
    writeFile(dir / "not-an-archive.rar", "plain text");
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
    };
    const std::string sevenZ = (dir / "s.7z").string();
    const std::string zip = (dir / "p.zip").string();
    // The cases cover the 7z listed with no password, with the right one and with the password on
    // standard input, the zip with a bare -p, the fake .rar, and "i" with no archive at all.
    const std::vector<Case> cases = {
        {{"l", "-slt", "-ba", "-p-", "--", sevenZ}, ""},
        {{"l", "-slt", "-ba", "-psecret", "--", sevenZ}, ""},
        {{"t", "-y", "--", sevenZ}, "secret\n"},
        {{"l", "-slt", "-ba", "-sccUTF-8", "-p-", "--", zip}, ""},
        {{"t", "-y", "-bsp1", "-bb1", "-p", "--", zip}, ""},
        {{"l", "-slt", "-ba", "-p-", "--", (dir / "not-an-archive.rar").string()}, ""},
        {{"i"}, ""},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE prints the arguments of a failing case, since all cases share one loop.
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const ProgramResult real = runProgram(LOOMIA_TEST_REAL_7ZZ, c.arguments, {.input = c.input});
        const ProgramResult ours = bridge(c.arguments, c.input);
        // The status and the whole output must match byte for byte.
        EXPECT_EQ(ours.status, real.status);
        EXPECT_EQ(ours.output, real.output);
    }
}

} // namespace
} // namespace loomia::test
