// The RAR stand-ins as the engine drives them: through its runner (output
// scanning, percentages, entry lines, a password on standard input) and,
// once reading lands, through enginectl.
#include "RarArchives.h"
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "support/EngineRecorder.h"
#include "support/FakeTool.h"
#include "support/ProgramRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace loomia::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A resource folder whose archive-reader and 7zz are the programs under test.
struct OurResources {
    TempDir dir;
    OurResources() {
        makeResourceFolders(dir.path());
        // The built programs are linked into the places where the engine looks for its archive
        // reader and its 7zz.
        std::filesystem::create_symlink(archiveReaderProgram, dir / "Tools/x86_64/archive-reader");
        std::filesystem::create_symlink(sevenZipBridgeProgram, dir / "Tools/shared/7zz");
    }
    std::string path() const { return dir.path().string(); }
};
using ::testing::Not;

TEST(RarThroughEngine, ArchiveReaderFeedsEntriesAndProgress) {
    RarArchives rar;
    OurResources resources;
    ArchiveEngine engine(resources.path());
    EngineRecorder recorder(engine);
    const std::filesystem::path target = rar.dir / "out";
    // The password travels as -p on the command line, which is why the log check below matters.
    engine.run(engine.tool("archive-reader"), {"x", "-cfg-", "-@", "-y", "-p" + RarArchives::password, "-o-",
                                               "--", rar.hiddenNames.string(), target.string() + "/"});
    RarArchives::expectExtracted(target);
    // The entry lines must appear in archive order, one per entry, with the folder included.
    EXPECT_THAT(recorder.entries, ElementsAre(EngineRecorder::Entry{"Extracting  hello.txt", 0, 0},
                                              EngineRecorder::Entry{"Extracting  dir", 0, 0},
                                              EngineRecorder::Entry{"Extracting  dir/inner.txt", 0, 0},
                                              EngineRecorder::Entry{"Extracting  empty.txt", 0, 0}));
    // Small archives print all percentages at once; the runner reports the last.
    EXPECT_EQ(recorder.progress.back(), std::optional<double>(1.0));
    // The log must not contain the password, even though it was an argument of the run.
    EXPECT_THAT(recorder.log(), Not(HasSubstr(RarArchives::password)));
}

TEST(RarThroughEngine, ArchiveReaderFailureIsTheRunnersFailure) {
    RarArchives rar;
    OurResources resources;
    ArchiveEngine engine(resources.path());
    EngineRecorder recorder(engine);
    EXPECT_THROW(engine.run(engine.tool("archive-reader"),
                            {"t", "-cfg-", "-@", "-y", "-p-", "--", rar.damaged.string()}),
                 ArchiveFailure);
    // The failure still reaches the log: hello.txt is the entry whose stored byte RarArchives
    // changed.
    EXPECT_THAT(recorder.log(), HasSubstr("hello.txt: Checksum failed!"));
}

// capture makes run return the tool's output. With allowFailure false, a failing run throws
// ArchiveFailure, as the wrong-password check in the probe test shows. The input goes to the
// tool's standard input.
RunOptions captured(bool allowFailure, std::string input = {}) {
    RunOptions options;
    options.capture = true;
    options.allowFailure = allowFailure;
    options.stdinPayload = std::move(input);
    return options;
}

// The password probe's two runs, the test's password fed on standard input.
TEST(RarThroughEngine, SevenZipProbeAndTestOfEncryptedRar) {
    RarArchives rar;
    OurResources resources;
    ArchiveEngine engine(resources.path());
    // With -p- and file data encrypted, the names can still be listed, and each entry is marked
    // Encrypted = +.
    const std::string probe = engine.run(
        engine.tool("7zz"), {"l", "-slt", "-ba", "-p-", "--", rar.encrypted.string()}, captured(true));
    EXPECT_THAT(probe, HasSubstr("\nEncrypted = +\n"));
    std::string hidden = engine.run(
        engine.tool("7zz"), {"l", "-slt", "-ba", "-p-", "--", rar.hiddenNames.string()}, captured(true));
    // The output is lowercased so the check does not depend on how the tool capitalizes its
    // message about encrypted headers.
    std::transform(hidden.begin(), hidden.end(), hidden.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    EXPECT_THAT(hidden, HasSubstr("wrong password"));

    // 7zz gets no -p here, so it must take the password line from standard input.
    EXPECT_NO_THROW(engine.run(engine.tool("7zz"), {"t", "-y", "--", rar.hiddenNames.string()},
                               captured(false, RarArchives::password + "\n")));
    EXPECT_THROW(engine.run(engine.tool("7zz"), {"t", "-y", "--", rar.hiddenNames.string()},
                            captured(false, "wrong\n")),
                 ArchiveFailure);
}

// enginectl, end to end.

ProgramResult enginectl(const OurResources& resources, const std::vector<std::string>& arguments,
                        const std::string& input = {}) {
    std::vector<std::string> all = arguments;
    // --resources always comes after the caller's arguments and points at the programs under test.
    all.insert(all.end(), {"--resources", resources.path()});
    return runProgram(LOOMIA_ENGINECTL, all, {.input = input});
}

TEST(RarThroughEnginectl, UnpacksTestsAndLists) {
    RarArchives rar;
    OurResources resources;
    const ProgramResult unpacked =
        enginectl(resources, {"unpack", "--to", (rar.dir / "out").string(), rar.plain.string()});
    EXPECT_THAT(unpacked.output, HasSubstr("{\"ok\":true}"));
    RarArchives::expectExtracted(rar.dir / "out");

    const ProgramResult tested = enginectl(resources, {"test", rar.plain.string()});
    EXPECT_THAT(tested.output, HasSubstr("{\"ok\":true}"));
    const ProgramResult damaged = enginectl(resources, {"test", rar.damaged.string()});
    EXPECT_THAT(damaged.output, HasSubstr("{\"error\":"));

    const ProgramResult listed = enginectl(resources, {"list", rar.plain.string()});
    // 5003 is the length of bigData: 5000 'x' plus "end".
    EXPECT_THAT(listed.output, HasSubstr("\"path\":\"dir/inner.txt\",\"dir\":false,\"size\":5003"));
    EXPECT_THAT(listed.output, HasSubstr("\"path\":\"dir\",\"dir\":true"));
}

TEST(RarThroughEnginectl, ProbeAsksAgainAfterAWrongPassword) {
    RarArchives rar;
    OurResources resources;
    const ProgramResult probed =
        enginectl(resources, {"probe", rar.hiddenNames.string()}, "wrong\n" + RarArchives::password + "\n");
    EXPECT_THAT(probed.output, HasSubstr("{\"ask\":{\"wasWrong\":false}}"));
    EXPECT_THAT(probed.output, HasSubstr("{\"ask\":{\"wasWrong\":true}}"));
    EXPECT_THAT(probed.output, HasSubstr("{\"password\":\"" + RarArchives::password + "\"}"));

    const ProgramResult unpacked = enginectl(
        resources,
        {"unpack", "--password-stdin", "--to", (rar.dir / "out").string(), rar.hiddenNames.string()},
        RarArchives::password + "\n");
    EXPECT_THAT(unpacked.output, HasSubstr("{\"ok\":true}"));
    RarArchives::expectExtracted(rar.dir / "out");
}

// A wrong password leaves nothing in the target (the reader would have left
// empty files behind), so the right one afterwards extracts everything.
TEST(RarThroughEngine, WrongPasswordLeavesNothingAndTheRightOneExtractsAll) {
    RarArchives rar;
    OurResources resources;
    const std::filesystem::path target = rar.dir / "out";
    // Both variants are covered, file data encrypted and headers encrypted.
    for (const std::filesystem::path& archive : {rar.encrypted, rar.hiddenNames}) {
        SCOPED_TRACE(archive.filename().string());
        // Clears what the previous iteration extracted, so the next existence check sees only this
        // round's result.
        std::filesystem::remove_all(target);
        // A separate engine for each attempt, so the right password is not a retry within the same
        // engine.
        ArchiveEngine wrong(resources.path());
        EXPECT_THROW(
            wrong.execute(ArchiveRequest{
                ArchiveAction::unpack, ArchiveFormat::rar, {archive}, target, "falsch", std::nullopt, 3}),
            ArchiveFailure);
        // Not even the target folder the failed extraction made is left.
        EXPECT_FALSE(std::filesystem::exists(target));

        ArchiveEngine right(resources.path());
        right.execute(ArchiveRequest{ArchiveAction::unpack,
                                     ArchiveFormat::rar,
                                     {archive},
                                     target,
                                     RarArchives::password,
                                     std::nullopt,
                                     3});
        RarArchives::expectExtracted(target);
    }
}

} // namespace
} // namespace loomia::test
