// enginectl's signal handling: SIGTERM or SIGINT cancel the engine, the tool
// and its children stop, and the request ends with the cancellation message.
#include "engine/process/ChildProcess.h"
#include "support/FakeTool.h"
#include "support/ProcessState.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>

using namespace loomia;
using namespace loomia::test;
using namespace std::chrono_literals;

class EnginectlSignal : public ::testing::TestWithParam<int> {};

TEST_P(EnginectlSignal, CancelsTheRequestAndStopsTheTool) {
    TempDir dir;
    makeResourceFolders(dir / "res");
    std::filesystem::create_directories(dir / "tmp");
    const auto pidFile = dir / "tool.pid";
    const FakeTool tool(dir / "res/Tools/shared/7zz", "sleep 30 & echo $! > '" + pidFile.string() +
                                                          ".child'; echo $$ > '" + pidFile.string() +
                                                          "'; wait");
    writeFile(dir / "a.7z", "7z");

    ChildProcess enginectl(LOOMIA_ENGINECTL,
                           {"unpack", "--resources", (dir / "res").string(), "--to", (dir / "out").string(),
                            (dir / "a.7z").string()},
                           {.environment = {"TMPDIR=" + (dir / "tmp").string()}});
    ASSERT_TRUE(waitUntil([&] {
        return std::filesystem::exists(pidFile) && std::filesystem::file_size(pidFile) > 0;
    })) << "the tool never started";
    const pid_t toolPid = std::stoi(readFile(pidFile));
    const pid_t childPid = std::stoi(readFile(pidFile.string() + ".child"));

    const auto signalled = std::chrono::steady_clock::now();
    ::kill(enginectl.pid(), GetParam());
    const auto [status, output] = finishProgram(enginectl);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 3s);

    EXPECT_EQ(status, 1);
    EXPECT_TRUE(output.ends_with(
        "{\"error\":\"Abgebrochen. Unvollständige Ausgabedateien können vorhanden sein.\"}\n"))
        << output;
    EXPECT_TRUE(processEnded(toolPid));
    EXPECT_TRUE(waitUntil([&] { return processEnded(childPid); }, 2s)) << "the tool's own child stops too";
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp")) << "no work folder is left behind";
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, EnginectlSignal, ::testing::Values(SIGTERM, SIGINT));
