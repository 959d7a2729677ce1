// archive-reader: unrar's command lines answered with unar and lsar.
#include "RarArchives.h"
#include "engine/process/ChildProcess.h"
#include "support/ProcessState.h"
#include "support/ProgramRun.h"
#include "support/WaitUntil.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace loomia::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs archive-reader with the given arguments and writes `input` to its standard input; callers
// check the exit status and the output in the result.
ProgramResult reader(const std::vector<std::string>& arguments, const std::string& input = {}) {
    return runProgram(archiveReaderProgram, arguments, {.input = input});
}

// Builds the extraction command line in the one order the reader accepts. RefusesOtherCommandLines
// shows that dropping "--", changing "-o-" or adding an operand ends in status 7. The target gets
// a trailing slash, so ".../out" is passed as ".../out/".
std::vector<std::string> extract(const std::filesystem::path& archive, const std::filesystem::path& target,
                                 const std::string& passwordArgument) {
    return {"x", "-cfg-", "-@", "-y", passwordArgument, "-o-", "--", archive.string(), target.string() + "/"};
}

// The test line is the extraction line without "-o-" and without a target. passwordArgument fills
// the same slot in both, so one PasswordCase drives both commands.
std::vector<std::string> test(const std::filesystem::path& archive, const std::string& passwordArgument) {
    return {"t", "-cfg-", "-@", "-y", passwordArgument, "--", archive.string()};
}

// The plain archive has four entries. Each "Extracting" line is followed by a percentage counted
// by entries, not bytes: entry 1 of 4 gives 25% and 2 of 4 gives 50%. So the directory and the
// empty file move it as far as dir/inner.txt does. The spacing inside each expected string is
// matched exactly.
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

TEST(ArchiveReader, ReadsRar4Archives) {
    RarArchives rar;
    const ProgramResult extracted = reader(extract(rar.rar4, rar.dir / "out", "-p-"));
    EXPECT_EQ(extracted.status, 0) << extracted.output;
    RarArchives::expectExtracted(rar.dir / "out");
    EXPECT_THAT(extracted.output, HasSubstr("Extracting  dir/inner.txt\n75%\n"));

    // "Hello RAR" is found as plain bytes in the RAR 4 file, so that entry's data is stored as is.
    // Replacing its first byte with 'J' keeps the size but no longer matches the entry's checksum.
    // The test command must then name hello.txt and exit non-zero.
    std::string bytes = readFile(rar.rar4);
    bytes[bytes.find("Hello RAR")] = 'J';
    writeFile(rar.dir / "damaged4.rar", bytes);
    const ProgramResult tested = reader(test(rar.dir / "damaged4.rar", "-p-"));
    EXPECT_NE(tested.status, 0);
    EXPECT_THAT(tested.output, HasSubstr("hello.txt: Checksum failed!"));
}

TEST(ArchiveReader, TestsAndLists) {
    RarArchives rar;
    const ProgramResult tested = reader(test(rar.plain, "-p-"));
    EXPECT_EQ(tested.status, 0) << tested.output;
    EXPECT_THAT(tested.output, HasSubstr("Testing     dir/inner.txt\n75%\n"));
    // The count covers all four entries, the directory included.
    EXPECT_THAT(tested.output, HasSubstr("4 passed, 0 failed."));

    // Listing uses the same fixed switches with "l". Only the presence of each name is checked,
    // not columns or order; the directory shows with a trailing slash.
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
    // Chooses rar.hiddenNames over rar.encrypted.
    bool hiddenNames;
    // The password switch as put on the command line: "-p" joined to a password, "-p-" for none,
    // or a bare "-p" that makes the reader read the password from `input`.
    std::string argument;
    // Sent to standard input; only the FromInput cases fill it.
    std::string input;
    // Whether both the extract and the test run must exit with status 0.
    bool succeeds;
};

class ArchiveReaderPasswords : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(ArchiveReaderPasswords, DecideForEncryptedArchives) {
    const PasswordCase& c = GetParam();
    RarArchives rar;
    const std::filesystem::path archive = c.hiddenNames ? rar.hiddenNames : rar.encrypted;
    const std::filesystem::path out = rar.dir / "out";
    // Both runs get the same switch and the same standard input, so a password given on input has
    // to be read afresh by each run.
    const ProgramResult extracted = reader(extract(archive, out, c.argument), c.input);
    const ProgramResult tested = reader(test(archive, c.argument), c.input);
    if (c.succeeds) {
        EXPECT_EQ(extracted.status, 0) << extracted.output;
        EXPECT_EQ(tested.status, 0) << tested.output;
        RarArchives::expectExtracted(out);
    } else {
        EXPECT_NE(extracted.status, 0) << extracted.output;
        EXPECT_NE(tested.status, 0) << tested.output;
        // A failed run may leave no hello.txt or one with other bytes. Only the correct plaintext
        // fails this check, so partial output from a refused decryption is allowed.
        EXPECT_FALSE(std::filesystem::exists(out / "hello.txt") &&
                     readFile(out / "hello.txt") == "Hello RAR\n");
    }
    // The tool's question is answered inside, never shown.
    EXPECT_THAT(extracted.output + tested.output, Not(HasSubstr("Password (will not be shown)")));
}

// "-p" directly followed by the password with no blank, the form that goes into the password slot
// of extract() and test().
const std::string rightArgument = "-p" + RarArchives::password;
// The answer sent on standard input when the switch is a bare "-p"; the newline ends the line.
const std::string rightLine = RarArchives::password + "\n";

// Each archive kind is crossed with the right password, a wrong one, none and the right one from
// input. The lambda makes each case's name the test's suffix, e.g.
// Cases/ArchiveReaderPasswords.DecideForEncryptedArchives/EncryptedWrong.
INSTANTIATE_TEST_SUITE_P(Cases, ArchiveReaderPasswords,
                         ::testing::Values(PasswordCase{"EncryptedRight", false, rightArgument, "", true},
                                           PasswordCase{"HiddenNamesRight", true, rightArgument, "", true},
                                           PasswordCase{"EncryptedWrong", false, "-pwrong", "", false},
                                           PasswordCase{"HiddenNamesWrong", true, "-pwrong", "", false},
                                           PasswordCase{"EncryptedNone", false, "-p-", "", false},
                                           PasswordCase{"HiddenNamesNone", true, "-p-", "", false},
                                           PasswordCase{"EncryptedFromInput", false, "-p", rightLine, true},
                                           PasswordCase{"HiddenNamesFromInput", true, "-p", rightLine, true}),
                         [](const auto& test) { return test.param.name; });

TEST(ArchiveReader, DamagedStoredEntryFails) {
    RarArchives rar;
    // Both the test and the extraction must fail on rar.damaged; only the test run's message is
    // checked.
    const ProgramResult tested = reader(test(rar.damaged, "-p-"));
    EXPECT_NE(tested.status, 0);
    EXPECT_THAT(tested.output, HasSubstr("hello.txt: Checksum failed!"));
    const ProgramResult extracted = reader(extract(rar.damaged, rar.dir / "out", "-p-"));
    EXPECT_NE(extracted.status, 0);
}

// Sets named either way; lsar alone finds only new-style names.
TEST(ArchiveReader, ReadsVolumeSets) {
    RarArchives rar;
    // The new-style set is written with the password, so its extraction needs "-p" plus the
    // password, not "-p-".
    const auto newStyle = rar.writeVolumes(RarArchives::Naming::newStyle, RarArchives::password);
    // Stops the test before a shorter list could be indexed.
    ASSERT_EQ(newStyle.size(), 3u);
    const ProgramResult fromNew = reader(extract(newStyle[0], rar.dir / "new", "-p" + RarArchives::password));
    EXPECT_EQ(fromNew.status, 0) << fromNew.output;
    RarArchives::expectExtracted(rar.dir / "new");

    // The old-style set is unencrypted. The test output must name the first volume and report "RAR
    // 5 (3 volumes)", showing that the reader gathered the other two volumes itself.
    const auto oldStyle = rar.writeVolumes(RarArchives::Naming::oldStyle);
    const ProgramResult tested = reader(test(oldStyle[0], "-p-"));
    EXPECT_EQ(tested.status, 0) << tested.output;
    EXPECT_THAT(tested.output, HasSubstr("Testing     dir/inner.txt"));
    EXPECT_THAT(tested.output, HasSubstr(oldStyle[0].string() + ": RAR 5 (3 volumes)"));
    const ProgramResult fromOld = reader(extract(oldStyle[0], rar.dir / "old", "-p-"));
    EXPECT_EQ(fromOld.status, 0) << fromOld.output;
    RarArchives::expectExtracted(rar.dir / "old");
}

// Without its next volume a set must fail, not end early with success.
TEST(ArchiveReader, MissingVolumeFails) {
    RarArchives rar;
    // Both namings share one RarArchives folder; each writeVolumes call yields a fresh list of
    // three, of which only the first is kept.
    for (const RarArchives::Naming naming : {RarArchives::Naming::newStyle, RarArchives::Naming::oldStyle}) {
        const auto volumes = rar.writeVolumes(naming);
        std::filesystem::remove(volumes[1]);
        std::filesystem::remove(volumes[2]);
        EXPECT_NE(reader(test(volumes[0], "-p-")).status, 0);
        EXPECT_NE(reader(extract(volumes[0], rar.dir / "out", "-p-")).status, 0);
    }
}

TEST(ArchiveReader, NeverOverwritesAnExistingFile) {
    RarArchives rar;
    // Writing hello.txt first also creates out/. With "-o-" the reader leaves that file alone, yet
    // the run still ends with status 0 and the other entries, such as dir/inner.txt, are written.
    writeFile(rar.dir / "out/hello.txt", "mine");
    const ProgramResult result = reader(extract(rar.plain, rar.dir / "out", "-p-"));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(readFile(rar.dir / "out/hello.txt"), "mine");
    EXPECT_EQ(readFile(rar.dir / "out/dir/inner.txt"), RarArchives::bigData);
}

TEST(ArchiveReader, KeepsEntriesInsideTheTarget) {
    TempDir dir;
    // The archive holds a parent-relative name, an absolute name and one ordinary entry. The
    // target sits inside box/, so "../evil.txt" would land in box/.
    writeFile(dir / "escape.rar", makeRar5({{"../evil.txt", "evil"}, {"/abs.txt", "abs"}, {"ok.txt", "ok"}}));
    const ProgramResult result = reader(extract(dir / "escape.rar", dir / "box/target", "-p-"));
    // Status 0: the two outside-pointing entries are passed over, not turned into a failure of the
    // run.
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(readFile(dir / "box/target/ok.txt"), "ok");
    EXPECT_FALSE(std::filesystem::exists(dir / "box/evil.txt"));
    EXPECT_FALSE(std::filesystem::exists("/abs.txt"));
    // Counts every item in box/ other than target; anything written beside the target makes it
    // non-zero.
    std::size_t outside = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir / "box")) {
        outside += item.path().filename() != "target";
    }
    EXPECT_EQ(outside, 0u);
}

// The first child process of `parent`, or 0.
pid_t childOf(pid_t parent) {
    // Every /proc entry is tried. Entries that are not process folders have no readable stat file,
    // so getline fails and they are skipped.
    for (const auto& item : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(item.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) {
            continue;
        }
        // "pid (name) state ppid ...": the name may hold blanks, so read after the last ")".
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        char state = 0;
        pid_t ppid = 0;
        // After ") " come the one-letter state and the parent pid: "1234 (a b) S 99 ..." gives
        // state 'S' and ppid 99.
        rest >> state >> ppid;
        if (ppid == parent) {
            // The folder name is the child's pid. Order follows /proc's listing, so with several
            // children any one may be returned.
            return std::stoi(item.path().filename().string());
        }
    }
    return 0;
}

// Starts the reader on a test line without password and leaves it running, so the caller can
// signal it and reap it later.
ChildProcess startReader(const std::filesystem::path& archive) {
    return ChildProcess(archiveReaderProgram, {"t", "-cfg-", "-@", "-y", "-p-", "--", archive.string()},
                        SpawnOptions{});
}

// Cancelling a job terminates archive-reader's process group; the tool it
// runs lives in a group (or session) of its own and must end as well.
TEST(ArchiveReader, TerminationReachesTheRunningTool) {
    TempDir dir;
    // lsar waits in open() for a writer.  (The name keeps archive-reader from
    // looking into the file itself, which a .rar name would make it do.)
    const std::filesystem::path fifo = dir / "stuck.r00";
    // Opening a FIFO for reading blocks until a writer opens it, and none ever does, so whichever
    // process opens it stays inside open().
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ChildProcess process = startReader(fifo);
    pid_t tool = 0;
    // Polls until the reader has a child; `tool` keeps that pid for the later checks.
    ASSERT_TRUE(waitUntil([&] { return (tool = childOf(process.pid())) != 0; })) << "no tool started";
    ASSERT_TRUE(waitUntil([&] { return waitingInOpen(tool); })) << "the tool never reached the open()";
    ::kill(-process.pid(), SIGTERM);
    // The negative pid sent SIGTERM to the process group whose id is the reader's pid, the way a
    // cancelled job ends. A tool in its own group or session gets nothing from it and must be
    // ended by the reader.
    process.closeOutput();
    EXPECT_NE(process.reap(), 0);
    // Gives the tool five seconds to be gone after the reader was reaped.
    const bool ended = waitUntil([&] { return processEnded(tool); }, std::chrono::seconds(5));
    EXPECT_TRUE(ended);
    if (!ended) {
        ::kill(tool, SIGKILL); // left behind by the fault under test
    }
}

// The same while archive-reader itself waits on the file.
TEST(ArchiveReader, TerminationEndsAWaitOfItsOwn) {
    TempDir dir;
    // With a ".rar" name the reader opens the FIFO itself and blocks in its own open().
    const std::filesystem::path fifo = dir / "stuck.rar";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ChildProcess process = startReader(fifo);
    ASSERT_TRUE(waitUntil([&] { return waitingInOpen(process.pid()); })) << "it never reached the open()";
    ::kill(-process.pid(), SIGTERM);
    // With WNOHANG, waitid returns 0 and leaves si_pid at 0 while the child still runs, so si_pid
    // tells an exit apart. WNOWAIT leaves the exited child waitable rather than reaping it here.
    const bool exited = waitUntil(
        [&] {
            siginfo_t info{};
            return ::waitid(P_PID, static_cast<id_t>(process.pid()), &info, WEXITED | WNOHANG | WNOWAIT) ==
                       0 &&
                   info.si_pid == process.pid();
        },
        std::chrono::seconds(5));
    EXPECT_TRUE(exited);
}

TEST(ArchiveReader, RefusesOtherCommandLines) {
    // Each line breaks the accepted shape once: no arguments, a command without operands, the
    // unknown command "e", "-o+" for "-o-", a test line without the fixed switches and "--", and
    // an extra operand after the archive or the target.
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
