// enginectl's signal handling: SIGTERM or SIGINT cancel the engine, the tool
// and its children stop, and the request ends with the cancellation message.
#include "engine/process/ChildProcess.h"
#include "support/FakeTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace loomia;
using namespace loomia::test;
using namespace std::chrono_literals;

namespace {

bool running(pid_t pid) {
    // A zombie no longer runs; its parent (an orphan's reaper) may just not have waited yet.
    std::string stat;
    try {
        stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    } catch (const std::exception&) {
        return false;
    }
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'Z';
}

std::string drain(ChildProcess& process) {
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(process.output(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return output;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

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
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!(std::filesystem::exists(pidFile) && std::filesystem::file_size(pidFile) > 0) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(std::filesystem::exists(pidFile)) << "the tool never started";
    const pid_t toolPid = std::stoi(readFile(pidFile));
    const pid_t childPid = std::stoi(readFile(pidFile.string() + ".child"));

    const auto signalled = std::chrono::steady_clock::now();
    ::kill(enginectl.pid(), GetParam());
    const std::string output = drain(enginectl);
    enginectl.closeOutput();
    const int status = enginectl.reap();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 3s);

    EXPECT_EQ(status, 1);
    EXPECT_TRUE(output.ends_with(
        "{\"error\":\"Abgebrochen. Unvollständige Ausgabedateien können vorhanden sein.\"}\n"))
        << output;
    EXPECT_FALSE(running(toolPid));
    for (int i = 0; i < 100 && running(childPid); ++i) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(running(childPid)) << "the tool's own child stops too";
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp")) << "no work folder is left behind";
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, EnginectlSignal, ::testing::Values(SIGTERM, SIGINT));
