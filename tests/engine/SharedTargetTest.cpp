// An extraction into a folder another local user may write to (0777, no
// sticky bit): that user renames the private folder away while the tools
// run and puts in its place a folder whose "Inhalt" is a link into a folder
// only the extracting user can write.  Nothing may land there, whatever the
// moment of the swap: the tools and the engine reach the private folder only
// through descriptors.  Root plays both users (uids of their own).
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "support/FailureMessage.h"
#include "support/ProgramRun.h"
#include "support/Requests.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr uid_t victimId = 65534; // nobody
constexpr uid_t attackerId = 64123;

// Runs work in a child process with the user and group id `id`; returns its pid.
pid_t startAs(uid_t id, const std::function<int()>& work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(id, id, id) != 0 || ::setresuid(id, id, id) != 0) {
            ::_exit(100);
        }
        ::_exit(work());
    }
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The attacker: waits for the victim's private folder to appear, then after
// `delay` renames it away and puts its own folder there, whose "Inhalt"
// (and "Dekodiert") lead into `trap`.
int swapStagingFolder(const fs::path& target, const fs::path& trap, std::chrono::milliseconds delay) {
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < giveUp) {
        std::error_code error;
        for (fs::directory_iterator it(target, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (!name.starts_with(".Loomia-") || name.ends_with(".weg")) {
                continue;
            }
            std::this_thread::sleep_for(delay);
            const fs::path staging = target / name;
            if (::rename(staging.c_str(), (staging.string() + ".weg").c_str()) != 0 ||
                ::mkdir(staging.c_str(), 0777) != 0) {
                return 0; // too late: the extraction is over
            }
            ::symlink(trap.c_str(), (staging / "Inhalt").c_str());
            ::symlink(trap.c_str(), (staging / "Dekodiert").c_str());
            return 0;
        }
    }
    return 3;
}

// Every item below folder except those below `skipped`, with its mode.
std::vector<std::string> treeOf(const fs::path& folder, const fs::path& skipped) {
    std::vector<std::string> items;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == skipped) {
            it.disable_recursion_pending();
            continue;
        }
        struct stat info {};
        ::lstat(it->path().c_str(), &info);
        items.push_back(fs::relative(it->path(), folder).string() + " " + std::to_string(info.st_mode) + " " +
                        std::to_string(info.st_uid));
    }
    std::ranges::sort(items);
    return items;
}

struct SwapCase {
    std::string format;
    int delayMs;
};

void PrintTo(const SwapCase& c, std::ostream* out) {
    *out << c.format << " after " << c.delayMs << " ms";
}

// Two users and their folders: "shared" (0777, no sticky bit) where the
// victim extracts, "private" (the victim's alone, 0700), and the victim's
// temporary and state folders; the archive holds many small files (they
// keep the tools busy a while), the first being what an attacker would like
// to plant.  Everything lies in a folder both users can reach.
class SharedFolders {
public:
    explicit SharedFolders(const std::string& format) {
        {
            const ScopedEnv systemTmp("TMPDIR", "/tmp");
            made_.emplace();
        }
        ::chmod(dir().path().c_str(), 0755);
        shared = dir() / "shared";
        trap = dir() / "private";
        temp = dir() / "tmp";
        makeArchive(format);
        for (const fs::path& folder : {shared, trap, temp}) {
            fs::create_directory(folder);
            ::chmod(folder.c_str(), 0777);
        }
        // The victim's records of its private folders go here too.
        fs::create_directories(temp / "app.vantly.loomia/Entpackordner");
        for (const fs::path& folder :
             {temp / "app.vantly.loomia", temp / "app.vantly.loomia/Entpackordner"}) {
            ::chmod(folder.c_str(), 0777);
        }
        ::chown(trap.c_str(), victimId, victimId);
        ::chmod(trap.c_str(), 0700);
    }

    const TempDir& dir() const { return *made_; }

    // The victim extracts into `target`: 0 when it landed, 1 when it failed.
    pid_t startVictim(const fs::path& target) const {
        return startAs(victimId, [&] {
            ::setenv("TMPDIR", temp.c_str(), 1);
            ::setenv("XDG_STATE_HOME", temp.c_str(), 1);
            ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
            try {
                engine.execute(readRequest(ArchiveAction::unpack, archive, target));
                return 0;
            } catch (const ArchiveFailure&) {
                return 1;
            }
        });
    }

private:
    void makeArchive(const std::string& format) {
        const fs::path source = dir() / "src";
        writeFile(source / "evil.desktop", "[Desktop Entry]\nExec=harm\n");
        for (int i = 0; i < 3000; ++i) {
            writeFile(source / ("d" + std::to_string(i % 30)) / ("f" + std::to_string(i)),
                      std::string(300, 'x'));
        }
        archive = dir() / ("a." + format);
        std::vector<std::string> files{"evil.desktop"};
        for (int i = 0; i < 30; ++i) {
            files.push_back("d" + std::to_string(i));
        }
        std::vector<std::string> arguments;
        std::filesystem::path tool = findProgram("bsdtar");
        if (format == "7z") {
            tool = findProgram("7zz");
            arguments = {"a", "-bso0", "-bsp0", archive.string(), "--"};
        } else {
            arguments = {"-cf", archive.string()};
            if (format == "zip") {
                arguments.insert(arguments.begin(), {"--format", "zip"});
            }
        }
        arguments.insert(arguments.end(), files.begin(), files.end());
        ASSERT_EQ(runProgram(tool, arguments, {.cwd = source}).status, 0);
        fs::remove_all(source);
        ::chmod(archive.c_str(), 0644);
    }

    std::optional<TempDir> made_;

public:
    fs::path archive;
    fs::path shared;
    fs::path trap;
    fs::path temp;
};

class StagingSwap : public testing::TestWithParam<SwapCase> {};

} // namespace

TEST_P(StagingSwap, NothingLandsOutsideTheTarget) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as two other users";
    }
    const SwapCase& c = GetParam();
    const SharedFolders folders(c.format);
    const fs::path& target = folders.shared;
    const fs::path& trap = folders.trap;
    const std::vector<std::string> before = treeOf(folders.dir().path(), target);

    const pid_t attacker = startAs(
        attackerId, [&] { return swapStagingFolder(target, trap, std::chrono::milliseconds(c.delayMs)); });
    const pid_t victim = folders.startVictim(target);
    const int extraction = waitFor(victim);
    ::kill(attacker, SIGKILL);
    waitFor(attacker);

    EXPECT_LE(extraction, 1) << "the extraction crashed";
    // A swap that comes once the tools run changes nothing for them: the
    // extraction goes on and lands.  (An earlier one may make it fail.)
    if (c.delayMs >= 40) {
        EXPECT_EQ(extraction, 0);
    }
    EXPECT_TRUE(fs::is_empty(trap)) << fs::directory_iterator(trap)->path();
    // Nothing outside the target changed: no file, no mode, no owner (the
    // temporary folder holds nothing left either).
    EXPECT_EQ(treeOf(folders.dir().path(), target), before);
    if (extraction == 0) {
        EXPECT_EQ(readFile(target / "evil.desktop"), "[Desktop Entry]\nExec=harm\n");
        EXPECT_TRUE(fs::exists(target / "d29/f2999"));
    }
    // The victim's private folder is gone under whatever name it has now.
    // (Swapped before the victim could open it, it was never known to be
    // the victim's and stays, empty.)
    for (const auto& item : fs::directory_iterator(target)) {
        struct stat info {};
        ::lstat(item.path().c_str(), &info);
        if (item.path().filename().string().starts_with(".Loomia-") && info.st_uid == victimId) {
            EXPECT_NE(extraction, 0) << item.path();
            EXPECT_TRUE(fs::is_empty(item.path())) << item.path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Delays, StagingSwap, testing::ValuesIn([] {
                             std::vector<SwapCase> cases;
                             for (const char* format : {"7z", "zip", "tar"}) {
                                 for (int delay : {0, 2, 10, 40}) {
                                     cases.push_back({format, delay});
                                 }
                             }
                             return cases;
                         }()));

namespace {

// The attacker: waits for `name` to appear in `folder`, then after `delay`
// renames it away and puts a link to `trap` in its place.
int swapForLink(const fs::path& folder, const std::string& name, const fs::path& trap,
                std::chrono::milliseconds delay) {
    const fs::path item = folder / name;
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    struct stat info {};
    while (::lstat(item.c_str(), &info) != 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return 3;
        }
    }
    std::this_thread::sleep_for(delay);
    if (::rename(item.c_str(), (item.string() + ".weg").c_str()) != 0 ||
        ::symlink(trap.c_str(), item.c_str()) != 0) {
        return 4;
    }
    return 0;
}

class DestinationSwap : public testing::TestWithParam<SwapCase> {};

} // namespace

// The destination is a new folder in a shared folder (as the queue picks
// one: a free name in the chosen folder).  The other user swaps it for a
// link into the victim's private folder as soon as it appears, or a little
// later: the extraction keeps to the folder it made, whatever the name leads
// to meanwhile.
TEST_P(DestinationSwap, NothingLandsWhereTheLinkLeads) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as two other users";
    }
    const SwapCase& c = GetParam();
    const SharedFolders folders(c.format);
    const fs::path destination = folders.shared / "a";
    const pid_t attacker = startAs(attackerId, [&] {
        return swapForLink(folders.shared, "a", folders.trap, std::chrono::milliseconds(c.delayMs));
    });
    const pid_t victim = folders.startVictim(destination);
    const int extraction = waitFor(victim);
    const int attack = waitFor(attacker);

    EXPECT_LE(extraction, 1) << "the extraction crashed";
    EXPECT_EQ(attack, 0) << "the other user never swapped the destination";
    EXPECT_TRUE(fs::is_empty(folders.trap)) << fs::directory_iterator(folders.trap)->path();
    EXPECT_TRUE(fs::is_symlink(destination));
    // What landed, landed in the folder the run made, now under the name the
    // other user gave it.
    if (extraction == 0) {
        EXPECT_EQ(readFile(folders.shared / "a.weg/evil.desktop"), "[Desktop Entry]\nExec=harm\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Delays, DestinationSwap, testing::ValuesIn([] {
                             std::vector<SwapCase> cases;
                             for (const char* format : {"7z", "tar"}) {
                                 for (int delay : {0, 1, 2, 5, 10, 20}) {
                                     cases.push_back({format, delay});
                                 }
                             }
                             return cases;
                         }()));

// A link the other user put where the destination goes, before the run made
// it (after the queue found the name free): refused, and the message names
// the destination.
TEST(DestinationSwap, ALinkWhereTheDestinationGoesIsRefused) {
    TempDir dir;
    writeFile(dir / "src/a.txt", "a");
    ASSERT_EQ(
        runProgram(findProgram("bsdtar"), {"-cf", (dir / "a.tar").string(), "a.txt"}, {.cwd = dir / "src"})
            .status,
        0);
    fs::create_directories(dir / "private");
    fs::create_directories(dir / "shared");
    fs::create_directory_symlink(dir / "private", dir / "shared/a");
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EXPECT_EQ(failureMessageOf([&] {
                  engine.execute(readRequest(ArchiveAction::unpack, dir / "a.tar", dir / "shared/a"));
              }),
              "Der Pfad führt über einen symbolischen Link, dem nicht gefolgt wird.\n" +
                  (dir / "shared/a").string());
    EXPECT_TRUE(fs::is_empty(dir / "private"));
    EXPECT_TRUE(fs::is_symlink(dir / "shared/a"));
}
