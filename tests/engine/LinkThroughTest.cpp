// An archive that makes the system TAR change a file outside its target (a
// hard link to the archive's own symbolic link, whose mode the TAR then sets
// through the link, on the link's target) changes nothing outside, in every
// kind that carries it, whoever extracts it: the tools run confined, and
// where the kernel refuses that, such an archive is refused.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/formats/tar/HardLinksToLinks.h"
#include "support/FailureMessage.h"
#include "support/HostileArchives.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/Requests.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;

namespace {

// A file outside the target, and what must stay as it is about it.
struct Victim {
    fs::path path;
    struct stat before {};

    Victim(const fs::path& where, mode_t mode) : path(where) {
        writeFile(path, "geheim\n");
        ::chmod(path.c_str(), mode);
        const timespec times[2] = {{978307200, 0}, {978307200, 0}}; // 2001-01-01
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        if (::geteuid() == 0) {
            ::chown(path.c_str(), 1234, 1234); // root may change anyone's file
        }
        ::lstat(path.c_str(), &before);
    }

    void expectUnchanged(const std::string& kind) const {
        struct stat now {};
        ASSERT_EQ(::lstat(path.c_str(), &now), 0) << kind;
        EXPECT_EQ(now.st_mode, before.st_mode) << kind << ": mode " << std::oct << now.st_mode;
        EXPECT_EQ(now.st_uid, before.st_uid) << kind;
        EXPECT_EQ(now.st_gid, before.st_gid) << kind;
        EXPECT_EQ(now.st_mtim.tv_sec, before.st_mtim.tv_sec) << kind;
        EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << kind;
        EXPECT_EQ(readFile(path), "geheim\n") << kind;
    }
};

// Extracts every kind of the archive (with each entry mode) into a fresh
// target; returns the failures' first lines.
std::vector<std::string> extractEveryKind(const TempDir& dir, const Victim& victim) {
    std::vector<std::string> failures;
    for (const std::string& kind : linkThroughKinds) {
        for (const mode_t mode : {0644U, 0000U, 06777U}) {
            const std::string name = kind + "-" + std::to_string(mode);
            const fs::path archive = dir / ("a-" + std::to_string(mode) + "." + kind);
            writeLinkThroughArchive(archive, victim.path, mode);
            const fs::path target = dir / "out" / name;
            ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
            const std::string failure = failureMessageOf(
                [&] { engine.execute(readRequest(ArchiveAction::unpack, archive, target)); });
            failures.push_back(failure.substr(0, failure.find('\n')));
            victim.expectUnchanged(name);
            EXPECT_FALSE(fs::exists(target)) << name << ": nothing of a failed extraction stays";
        }
    }
    EXPECT_EQ(countWorkFolders(), 0u);
    return failures;
}

void expectAll(const std::vector<std::string>& failures, std::string_view message) {
    for (const std::string& failure : failures) {
        EXPECT_EQ(failure, message);
    }
}

void confinedToolsChangeNothingOutside() {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    const Victim victim(dir / "outside/key", 0600);
    // The TAR was stopped by the read-only world around its folder.
    expectAll(extractEveryKind(dir, victim), changeOutsideRefusedMessage);
}

} // namespace

TEST(LinkThrough, ConfinedToolsChangeNothingOutside) {
    confinedToolsChangeNothingOutside();
}

TEST(LinkThrough, ConfinedToolsChangeNothingOutsideForAUser) {
    if (rerunAsUnprivilegedUser()) {
        return;
    }
    confinedToolsChangeNothingOutside();
}

namespace {

// Where the kernel refuses confinement (forced here), the archive is refused
// before the TAR runs, and the message names the hard link.
void unconfinedToolsAreNotGivenSuchArchives() {
    const ScopedEnv off("LOOMIA_TOOL_CONFINEMENT", "off");
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    const Victim victim(dir / "outside/key", 0640);
    expectAll(extractEveryKind(dir, victim), std::string_view(hardLinkToLinkMessage));

    writeLinkThroughArchive(dir / "b.tar", victim.path, 0644);
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EXPECT_EQ(failureMessageOf(
                  [&] { engine.execute(readRequest(ArchiveAction::unpack, dir / "b.tar", dir / "out/b")); }),
              std::string(hardLinkToLinkMessage) + "\nh link to f");
}

} // namespace

TEST(LinkThrough, WithoutConfinementSuchArchivesAreRefused) {
    unconfinedToolsAreNotGivenSuchArchives();
}

TEST(LinkThrough, WithoutConfinementSuchArchivesAreRefusedForAUser) {
    if (rerunAsUnprivilegedUser()) {
        return;
    }
    unconfinedToolsAreNotGivenSuchArchives();
}

// The same through enginectl, the engine as its own program.
TEST(LinkThrough, ThroughEnginectl) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    const Victim victim(dir / "outside/key", 0600);
    for (const std::string& kind : linkThroughKinds) {
        const fs::path archive = dir / ("a." + kind);
        writeLinkThroughArchive(archive, victim.path, 0644);
        const ProgramResult run =
            runProgram(LOOMIA_ENGINECTL, {"unpack", "--to", (dir / "out" / kind).string(), archive.string()},
                       {.environment = {"TMPDIR=" + (dir / "tmp").string()}});
        EXPECT_EQ(run.status, 1) << kind << ": " << run.output;
        EXPECT_TRUE(
            run.output.ends_with("{\"error\":\"" + std::string(changeOutsideRefusedMessage) + "\"}\n"))
            << kind << ": " << run.output;
        victim.expectUnchanged(kind);
        EXPECT_FALSE(fs::exists(dir / "out" / kind)) << kind;
    }
}
