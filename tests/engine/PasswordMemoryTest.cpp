// Passwords in memory: the copies the engine makes to hand a password to a
// tool are wiped once the tool has it, and a program running the engine
// leaves no core dump.
#include "engine/ArchiveEngine.h"
#include "engine/process/ChildProcess.h"
#include "engine/process/RunOptionsFor.h"
#include "support/FakeTool.h"
#include "support/ProcessState.h"
#include "support/ProgramRun.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>

#include <array>
#include <fstream>
#include <sstream>

using namespace loomia;
using namespace loomia::test;

namespace {

// The password is kept here only in disguise, so the test itself holds no
// copy that a search of memory could find.
constexpr unsigned char disguise = 0x5A;

std::string disguised(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        c = static_cast<char>(c ^ disguise);
    }
    return result;
}

// Whether the heap or another anonymous writable mapping of this process
// (thread stacks included, the main thread's stack left out) holds `needle`.
bool memoryHolds(const std::array<char, 40>& needle) {
    std::ifstream maps("/proc/self/maps");
    std::ifstream memory("/proc/self/mem", std::ios::binary);
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range;
        std::string permissions;
        std::string offset;
        std::string device;
        std::string inode;
        std::string name;
        fields >> range >> permissions >> offset >> device >> inode;
        std::getline(fields >> std::ws, name);
        if (permissions.substr(0, 2) != "rw" || (name != "[heap]" && !name.empty())) {
            continue;
        }
        const std::size_t dash = range.find('-');
        const std::uint64_t start = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uint64_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
        std::string bytes(end - start, '\0');
        memory.clear();
        memory.seekg(static_cast<std::streamoff>(start));
        if (!memory.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            continue;
        }
        if (::memmem(bytes.data(), bytes.size(), needle.data(), needle.size()) != nullptr) {
            return true;
        }
    }
    return false;
}

} // namespace

// Long enough that the allocator's own bookkeeping in a freed buffer does
// not blot it out; only its end is searched for.
TEST(PasswordMemory, TheEnginesCopiesAreWipedAfterTheRun) {
    if (builtWithSanitizer) {
        GTEST_SKIP() << "the sanitizer's allocator keeps freed memory where this search does not look";
    }
    TempDir dir;
    const FakeTool tool(dir / "tool", "cat > /dev/null");
    const std::string hidden = disguised("Kennwort-" + std::string(60, 'q') + "-7f3a9c2e51d04b86ae1f");
    {
        ArchiveEngine engine(dir.path());
        // Revealed straight into the one buffer handed over.
        std::string payload;
        payload.reserve(hidden.size() + 1);
        for (const char c : hidden) {
            payload.push_back(static_cast<char>(c ^ disguise));
        }
        payload.push_back('\n');
        RunOptions options = withInput(std::move(payload));
        engine.run(tool.path(), {}, options);
    }
    std::array<char, 40> needle{};
    for (std::size_t i = 0; i < needle.size(); ++i) {
        needle[i] = static_cast<char>(hidden[hidden.size() - needle.size() + i] ^ disguise);
    }
    EXPECT_FALSE(memoryHolds(needle));
}

// enginectl, like the application, may dump no core (it may hold passwords).
TEST(PasswordMemory, NoCoreDumpOfAProgramRunningTheEngine) {
    TempDir dir;
    makeResourceFolders(dir / "res");
    const FakeTool tool(dir / "res/Tools/shared/7zz", "exec sleep 30");
    writeFile(dir / "a.7z", "7z");
    ChildProcess enginectl(
        LOOMIA_ENGINECTL,
        {"unpack", "--resources", (dir / "res").string(), "--to", (dir / "out").string(),
         (dir / "a.7z").string()},
        {.environment = {"TMPDIR=" + dir.path().string(), "XDG_STATE_HOME=" + dir.path().string()}});
    ASSERT_TRUE(waitUntil([&] { return !descendantsOf(enginectl.pid()).empty(); }));
    std::ifstream limits("/proc/" + std::to_string(enginectl.pid()) + "/limits");
    std::string line;
    std::string coreLimit;
    while (std::getline(limits, line)) {
        if (line.starts_with("Max core file size")) {
            coreLimit = line;
        }
    }
    ::kill(enginectl.pid(), SIGTERM);
    finishProgram(enginectl);
    std::istringstream fields(coreLimit.substr(std::string("Max core file size").size()));
    std::string soft;
    std::string hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft, "0") << coreLimit;
    EXPECT_EQ(hard, "0") << coreLimit;
}
