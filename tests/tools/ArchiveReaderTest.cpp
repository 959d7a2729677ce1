// archive-reader: unrar's command lines answered with unar and lsar.
#include "RarArchives.h"
#include "support/ProgramRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace loomia::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

ProgramResult reader(const std::vector<std::string>& arguments, const std::string& input = {}) {
    return runProgram(resourceTool("x86_64/archive-reader"), arguments, input);
}

std::vector<std::string> extract(const std::filesystem::path& archive, const std::filesystem::path& target,
                                 const std::string& passwordArgument) {
    return {"x", "-cfg-", "-@", "-y", passwordArgument, "-o-", "--", archive.string(), target.string() + "/"};
}

std::vector<std::string> test(const std::filesystem::path& archive, const std::string& passwordArgument) {
    return {"t", "-cfg-", "-@", "-y", passwordArgument, "--", archive.string()};
}

TEST(ArchiveReader, ExtractsWithEntryLinesAndPercentages) {
    RarArchives rar;
    const ProgramResult result = reader(extract(rar.plain, rar.dir / "out", "-p-"));
    EXPECT_EQ(result.status, 0) << result.output;
    RarArchives::expectExtracted(rar.dir / "out");
    EXPECT_THAT(result.output, HasSubstr("Extracting  hello.txt\n25%\n"));
    EXPECT_THAT(result.output, HasSubstr("Extracting  dir\n50%\n"));
    EXPECT_THAT(result.output, HasSubstr("Extracting  dir/inner.txt\n75%\n"));
    EXPECT_THAT(result.output, HasSubstr("Extracting  empty.txt\n100%\n"));
}

TEST(ArchiveReader, TestsAndLists) {
    RarArchives rar;
    const ProgramResult tested = reader(test(rar.plain, "-p-"));
    EXPECT_EQ(tested.status, 0) << tested.output;
    EXPECT_THAT(tested.output, HasSubstr("Testing     dir/inner.txt\n75%\n"));
    EXPECT_THAT(tested.output, HasSubstr("4 passed, 0 failed."));

    const ProgramResult listed = reader({"l", "-cfg-", "-@", "-y", "-p-", "--", rar.plain.string()});
    EXPECT_EQ(listed.status, 0) << listed.output;
    for (const char* name : {"hello.txt", "dir/", "dir/inner.txt", "empty.txt"}) {
        EXPECT_THAT(listed.output, HasSubstr(name));
    }
}

// Encrypted file data and encrypted headers, each with the right password,
// a wrong one, none ("-p-") and the right one on standard input ("-p").
struct PasswordCase {
    std::string name;
    bool hiddenNames;
    std::string argument;
    std::string input;
    bool succeeds;
};

class ArchiveReaderPasswords : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(ArchiveReaderPasswords, DecideForEncryptedArchives) {
    const PasswordCase& c = GetParam();
    RarArchives rar;
    const std::filesystem::path archive = c.hiddenNames ? rar.hiddenNames : rar.encrypted;
    const std::filesystem::path out = rar.dir / "out";
    const ProgramResult extracted = reader(extract(archive, out, c.argument), c.input);
    const ProgramResult tested = reader(test(archive, c.argument), c.input);
    if (c.succeeds) {
        EXPECT_EQ(extracted.status, 0) << extracted.output;
        EXPECT_EQ(tested.status, 0) << tested.output;
        RarArchives::expectExtracted(out);
    } else {
        EXPECT_NE(extracted.status, 0) << extracted.output;
        EXPECT_NE(tested.status, 0) << tested.output;
        EXPECT_FALSE(std::filesystem::exists(out / "hello.txt") &&
                     readFile(out / "hello.txt") == "Hello RAR\n");
    }
    // The tool's question is answered inside, never shown.
    EXPECT_THAT(extracted.output + tested.output, Not(HasSubstr("Password (will not be shown)")));
}

const std::string rightArgument = "-p" + RarArchives::password;
const std::string rightLine = RarArchives::password + "\n";

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveReaderPasswords,
                         ::testing::Values(PasswordCase{"EncryptedRight", false, rightArgument, "", true},
                                           PasswordCase{"HiddenNamesRight", true, rightArgument, "", true},
                                           PasswordCase{"EncryptedWrong", false, "-pwrong", "", false},
                                           PasswordCase{"HiddenNamesWrong", true, "-pwrong", "", false},
                                           PasswordCase{"EncryptedNone", false, "-p-", "", false},
                                           PasswordCase{"HiddenNamesNone", true, "-p-", "", false},
                                           PasswordCase{"EncryptedFromInput", false, "-p", rightLine, true},
                                           PasswordCase{"HiddenNamesFromInput", true, "-p", rightLine, true}),
                         [](const auto& info) { return info.param.name; });

TEST(ArchiveReader, DamagedStoredEntryFails) {
    RarArchives rar;
    const ProgramResult tested = reader(test(rar.damaged, "-p-"));
    EXPECT_NE(tested.status, 0);
    EXPECT_THAT(tested.output, HasSubstr("hello.txt: Checksum failed!"));
    const ProgramResult extracted = reader(extract(rar.damaged, rar.dir / "out", "-p-"));
    EXPECT_NE(extracted.status, 0);
}

TEST(ArchiveReader, NeverOverwritesAnExistingFile) {
    RarArchives rar;
    writeFile(rar.dir / "out/hello.txt", "mine");
    const ProgramResult result = reader(extract(rar.plain, rar.dir / "out", "-p-"));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(readFile(rar.dir / "out/hello.txt"), "mine");
    EXPECT_EQ(readFile(rar.dir / "out/dir/inner.txt"), RarArchives::bigData);
}

TEST(ArchiveReader, KeepsEntriesInsideTheTarget) {
    TempDir dir;
    writeFile(dir / "escape.rar", makeRar5({{"../evil.txt", "evil"}, {"/abs.txt", "abs"}, {"ok.txt", "ok"}}));
    const ProgramResult result = reader(extract(dir / "escape.rar", dir / "box/target", "-p-"));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(readFile(dir / "box/target/ok.txt"), "ok");
    EXPECT_FALSE(std::filesystem::exists(dir / "box/evil.txt"));
    EXPECT_FALSE(std::filesystem::exists("/abs.txt"));
    std::size_t outside = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir / "box")) {
        outside += item.path().filename() != "target";
    }
    EXPECT_EQ(outside, 0u);
}

TEST(ArchiveReader, RefusesOtherCommandLines) {
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"x"},
        {"e", "--", "a.rar"},
        {"x", "-o+", "--", "a.rar", "t/"},
        {"t", "-p-", "a.rar"},
        {"t", "--", "a.rar", "extra"},
        {"x", "--", "a.rar", "t/", "extra"},
    };
    for (const auto& arguments : wrong) {
        const ProgramResult result = reader(arguments);
        EXPECT_EQ(result.status, 7) << ::testing::PrintToString(arguments);
        EXPECT_THAT(result.output, HasSubstr("Usage:"));
    }
}

} // namespace
} // namespace loomia::test
