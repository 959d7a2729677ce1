// enginectl's signal handling: SIGTERM or SIGINT cancel the engine, the tool
// and its children stop, and the request ends with the cancellation message.
// SIGKILL cannot be handled: the tools die with enginectl all the same, and
// the folders the killed run left (its private folder in the target, its
// work folder) are removed at the next start.
#include "engine/process/ChildProcess.h"
#include "support/FakeTool.h"
#include "support/ProcessState.h"
#include "support/ProgramRun.h"
#include "support/Rar5Writer.h"
#include "support/RecordPipe.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

using namespace loomia;
using namespace loomia::test;
using namespace std::chrono_literals;

class EnginectlSignal : public ::testing::TestWithParam<int> {};

TEST_P(EnginectlSignal, CancelsTheRequestAndStopsTheTool) {
    TempDir dir;
    makeResourceFolders(dir / "res");
    std::filesystem::create_directories(dir / "tmp");
    // The tool runs confined: it hands its own and its child's process ids
    // over through a pipe.
    RecordPipe pids(dir / "tool.pid");
    const FakeTool tool(dir / "res/Tools/shared/7zz",
                        "sleep 30 & echo $$ $! >> '" + pids.path().string() + "'; wait");
    writeFile(dir / "a.7z", "7z");

    ChildProcess enginectl(LOOMIA_ENGINECTL,
                           {"unpack", "--resources", (dir / "res").string(), "--to", (dir / "out").string(),
                            (dir / "a.7z").string()},
                           {.environment = {"TMPDIR=" + (dir / "tmp").string()}});
    ASSERT_TRUE(waitUntil([&] { return pids.text().ends_with('\n'); })) << "the tool never started";
    const std::string ids = pids.text();
    const pid_t toolPid = std::stoi(ids);
    const pid_t childPid = std::stoi(ids.substr(ids.find(' ') + 1));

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

namespace {

// A resource folder whose tools are the build's, linked in, except those
// the case replaces.
void linkResources(const std::filesystem::path& resources) {
    for (const char* folder : {"Tools/x86_64", "Tools/shared", "Tools/system"}) {
        std::filesystem::create_directories(resources / folder);
        for (const auto& tool :
             std::filesystem::directory_iterator(std::filesystem::path(LOOMIA_TEST_RESOURCES) / folder)) {
            std::filesystem::create_symlink(tool.path(), resources / folder / tool.path().filename());
        }
    }
}

bool holdsPrivateFolder(const std::filesystem::path& target) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(target, error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename().string().starts_with(".Loomia-")) {
            return true;
        }
    }
    return false;
}

struct KillCase {
    std::string name;
    std::string archive;
    // The processes that must be running below enginectl before the kill.
    std::vector<std::string> tools;
};

void PrintTo(const KillCase& c, std::ostream* out) {
    *out << c.name;
}

class EnginectlKilled : public ::testing::TestWithParam<KillCase> {};

} // namespace

TEST_P(EnginectlKilled, LeavesNoToolRunningAndTheNextStartRemovesItsFolder) {
    const KillCase& c = GetParam();
    TempDir dir;
    const std::filesystem::path resources = dir / "res";
    linkResources(resources);
    std::filesystem::create_directories(dir / "tmp");
    std::filesystem::create_directories(dir / "out");
    const std::vector<std::string> environment{"TMPDIR=" + (dir / "tmp").string(),
                                               "XDG_STATE_HOME=" + (dir / "state").string()};
    std::string password;
    if (c.archive.ends_with(".rar")) {
        // A costly key derivation keeps unar (behind archive-reader) busy.
        password = "geheim";
        writeFile(dir / c.archive, makeRar5({{"a.txt", "text"}},
                                            {.password = password, .encryptHeaders = false, .kdfLog2 = 18}));
    } else {
        // A decoder that never ends feeds the system TAR (after a first
        // call that shows what the stream starts with).
        writeFile(dir / c.archive, "");
        std::filesystem::remove(resources / "Tools/shared/zstd");
        // (It remembers its first call in its temporary folder, the one
        // place it may write.)
        writeFile(resources / "Tools/shared/zstd", "#!/bin/sh\n[ -e \"$TMPDIR/ran\" ] && exec sleep 30\n"
                                                   "touch \"$TMPDIR/ran\"; head -c 512 /dev/zero\n");
        ::chmod((resources / "Tools/shared/zstd").c_str(), 0755);
    }
    // The target folder does not exist yet: the run makes it.
    const std::filesystem::path target = dir / "out/a";
    std::vector<std::string> arguments{"unpack", "--resources", resources.string(), "--to", target.string()};
    if (!password.empty()) {
        arguments.push_back("--password-stdin");
    }
    arguments.push_back((dir / c.archive).string());
    ChildProcess enginectl(
        LOOMIA_ENGINECTL, arguments,
        {.stdinPayload = password.empty() ? "" : password + "\n", .environment = environment});

    std::vector<RunningProcess> tools;
    const bool started = waitUntil([&] {
        tools = descendantsOf(enginectl.pid());
        return holdsPrivateFolder(target) && std::ranges::all_of(c.tools, [&](const std::string& name) {
                   return std::ranges::any_of(tools, [&](const RunningProcess& p) { return p.name == name; });
               });
    });
    ASSERT_TRUE(started) << "the tools never all ran";
    // Frozen, so none of them can end on its own before the kill.
    for (const RunningProcess& tool : tools) {
        ::kill(tool.pid, SIGSTOP);
    }
    ::kill(enginectl.pid(), SIGKILL);
    finishProgram(enginectl);

    for (const RunningProcess& tool : tools) {
        EXPECT_TRUE(waitUntil([&] { return processEnded(tool.pid); }, 3s)) << tool.name << " runs on";
    }
    for (const RunningProcess& tool : tools) {
        if (!processEnded(tool.pid)) {
            ::kill(tool.pid, SIGKILL);
        }
    }
    EXPECT_TRUE(holdsPrivateFolder(target)) << "a killed run cannot remove its folder";
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp")) << "an extraction has no work folder there";

    // Any next start, whatever it is asked to do.
    runProgram(LOOMIA_ENGINECTL, {"list", "--resources", resources.string(), (dir / "missing.7z").string()},
               {.environment = environment});
    EXPECT_FALSE(holdsPrivateFolder(target));
    EXPECT_FALSE(std::filesystem::exists(target)) << "the target folder the killed run made stays, empty";
    EXPECT_TRUE(std::filesystem::exists(dir / "out"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
    EXPECT_TRUE(std::filesystem::is_empty(dir / "state/app.vantly.loomia/Entpackordner"));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, EnginectlKilled,
    ::testing::Values(KillCase{"decoder feeding the system TAR", "a.tar.zst", {"sleep", "tar"}},
                      KillCase{"unar behind archive-reader", "a.rar", {"archive-reader", "unar"}}),
    [](const ::testing::TestParamInfo<KillCase>& param) {
        return param.param.archive == "a.rar" ? std::string("Rar") : std::string("TarZst");
    });
