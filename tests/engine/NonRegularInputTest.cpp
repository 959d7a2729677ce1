// An archive named like one that is no regular file (a named pipe here) is
// refused at once: the engine never opens it, nothing waits for a writer,
// and no work folder is left.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "support/FailureMessage.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/Requests.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

using namespace loomia;
using namespace loomia::test;
using Clock = std::chrono::steady_clock;

namespace {

const std::string refusal =
    "Nur gewöhnliche Dateien können als Archiv gelesen werden (keine Geräte, Pipes oder Sockets).";

} // namespace

TEST(NonRegularInput, NamedPipesAreRefusedWithinASecond) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    for (const char* name :
         {"a.zip", "a.tar", "a.tar.gz", "a.rar", "a.7z", "a.aar", "a.wpress", "a.cpt", "a.bin"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path pipe = dir / name;
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const Clock::time_point start = Clock::now();
        for (const ArchiveAction action : {ArchiveAction::unpack, ArchiveAction::test, ArchiveAction::list}) {
            EXPECT_EQ(failureMessageOf([&] { engine.execute(readRequest(action, pipe, dir / "out", "pw")); }),
                      refusal + "\n" + pipe.string());
        }
        EXPECT_EQ(failureMessageOf([&] { engine.catalog(pipe, ""); }), refusal + "\n" + pipe.string());
        // Only the kinds that may be encrypted are looked at before an extraction.
        const std::string ext = pipe.extension().string();
        if (ext == ".zip" || ext == ".rar" || ext == ".7z" || ext == ".aar") {
            EXPECT_THROW(engine.extractionPassword(pipe, "", [](bool) { return std::nullopt; }),
                         ArchiveFailure);
        } else {
            EXPECT_EQ(engine.extractionPassword(pipe, "pw", [](bool) { return std::nullopt; }), "pw");
        }
        EXPECT_THROW(ArchiveEngine::readPrefix(pipe, 2), std::exception);
        // The engine's own WPRESS reader opens its input without waiting too.
        EXPECT_THROW(engine.wpress(pipe, ArchiveAction::list, dir / "out"), ArchiveFailure);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
        EXPECT_FALSE(std::filesystem::exists(dir / "out"));
        EXPECT_EQ(countWorkFolders(), 0u);
    }
    EXPECT_FALSE(engine.isCancelled());
}

TEST(NonRegularInput, EnginectlRefusesANamedPipe) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    const std::filesystem::path pipe = dir / "Backup.tar.zst";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // What starting enginectl costs here (a build with sanitizers starts
    // slowly): a failing run on a regular file.
    writeFile(dir / "empty.tar.zst", "");
    const Clock::time_point baselineStart = Clock::now();
    EXPECT_EQ(runProgram(LOOMIA_ENGINECTL, {"list", (dir / "empty.tar.zst").string()}).status, 1);
    const Clock::duration baseline = Clock::now() - baselineStart;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"unpack", "--to", (dir / "out").string(), pipe.string()},
          std::vector<std::string>{"test", pipe.string()}, std::vector<std::string>{"list", pipe.string()}}) {
        const Clock::time_point start = Clock::now();
        const ProgramResult result = runProgram(LOOMIA_ENGINECTL, arguments);
        EXPECT_LT(Clock::now() - start, baseline + std::chrono::seconds(1)) << arguments.front();
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.output.find("{\"error\":\"Nur gewöhnliche Dateien"), std::string::npos)
            << result.output;
    }
    EXPECT_EQ(countWorkFolders(), 0u);
}
