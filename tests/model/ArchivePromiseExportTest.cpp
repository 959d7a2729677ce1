// Extracting a dragged entry to its drop place with the real engine: what
// arrives keeps the archive's times and modes, whether it is moved there
// (one file system) or copied (another); and a second local user who may
// write in a shared drop folder cannot steer the copy into someone else's
// folder by swapping the new folder for a link.
#include "model/ArchivePromiseExport.h"
#include "engine/process/ChildProcess.h"
#include "support/HostileArchives.h"
#include "support/PrivateTmpDir.h"
#include "support/ProcessState.h"
#include "support/ProgramRun.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"
#include "support/Unprivileged.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <optional>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;

namespace {

const fs::path resources = LOOMIA_TEST_RESOURCES;

ArchiveEntry entryAt(const std::string& path, bool directory) {
    ArchiveEntry entry(path, directory, std::nullopt);
    entry.path = path;
    return entry;
}

void setTime(const fs::path& item, std::int64_t seconds) {
    const std::array<timespec, 2> times{timespec{seconds, 0}, timespec{seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, item.c_str(), times.data(), AT_SYMLINK_NOFOLLOW), 0) << item;
}

dev_t deviceOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

// The drop places: beside the temporary directory, where the entry is moved,
// and on another file system (a tmpfs), where it is copied.  Every folder is
// open to others, so a second user can reach the shared folders in them.
struct DropPlaces {
    std::vector<std::pair<std::string, fs::path>> places;
    std::optional<TempDir> near;
    std::optional<TempDir> far;

    explicit DropPlaces(const fs::path& temporary) {
        near.emplace();
        ::chmod(near->path().c_str(), 0755);
        places.emplace_back("moved within one file system", near->path());
        if (fs::is_directory("/dev/shm") && deviceOf("/dev/shm") != deviceOf(temporary)) {
            const ScopedEnv tmpfs("TMPDIR", "/dev/shm");
            far.emplace();
            ::chmod(far->path().c_str(), 0755);
            places.emplace_back("copied to another file system", far->path());
        }
    }
};

class ArchivePromiseExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::chmod(home_.path().c_str(), 0755);
        fs::create_directory(home_ / "tmp");
        tmp_.emplace(home_ / "tmp");
        source_ = home_ / "source";
    }

    // Packs what source_ holds into a TAR.
    fs::path pack(const std::vector<std::string>& items) {
        const fs::path archive = home_ / "Sammlung.tar";
        std::vector<std::string> arguments{"-cf", archive.string(), "-C", source_.string()};
        arguments.insert(arguments.end(), items.begin(), items.end());
        EXPECT_EQ(runProgram(findProgram("bsdtar"), arguments).status, 0);
        return archive;
    }

    TempDir home_;
    std::optional<PrivateTmpDir> tmp_;
    fs::path source_;
};

TEST_F(ArchivePromiseExportTest, DroppedEntriesKeepTheArchivesTimesAndModes) {
    fs::create_directories(source_ / "docs/sub");
    writeFile(source_ / "top.txt", "top");
    writeFile(source_ / "docs/readme.txt", "readme");
    writeFile(source_ / "docs/sub/deep.txt", "deep");
    fs::create_symlink("readme.txt", source_ / "docs/inner");
    ::chmod((source_ / "docs/readme.txt").c_str(), 0640);
    ::chmod((source_ / "docs/sub").c_str(), 0750);
    setTime(source_ / "top.txt", 981173106); // 2001
    setTime(source_ / "docs/readme.txt", 1012709106);
    setTime(source_ / "docs/sub/deep.txt", 1044245106);
    setTime(source_ / "docs/inner", 1075867506);
    setTime(source_ / "docs/sub", 1107403506);
    setTime(source_ / "docs", 1138939506);
    const fs::path archive = pack({"top.txt", "docs"});
    const TreeSnapshot expected = snapshotTree(source_);

    const DropPlaces drops(home_ / "tmp");
    for (const auto& [how, place] : drops.places) {
        SCOPED_TRACE(how);
        const fs::path drop = place / "drop";
        fs::create_directory(drop);
        ArchivePromiseExport::write(archive, entryAt("top.txt", false), resources, "", drop / "top.txt");
        ArchivePromiseExport::write(archive, entryAt("docs", true), resources, "", drop / "docs");
        EXPECT_EQ(treeDifferences(expected, snapshotTree(drop)), "");
    }
}

TEST_F(ArchivePromiseExportTest, ASecondUserCannotSteerAFolderDroppedIntoASharedFolder) {
    const std::vector<std::string> otherUser = asOtherUser();
    if (otherUser.empty()) {
        GTEST_SKIP() << "only root can act as a second local user";
    }
    // A folder big enough that copying it takes a while.
    for (int file = 0; file < 3000; ++file) {
        writeFile(source_ / "many" / ("f" + std::to_string(file)), "archive data");
    }
    const fs::path archive = pack({"many"});
    const TreeSnapshot dropped = snapshotTree(source_ / "many");
    // The build folder may lie where the other user cannot reach it.
    const fs::path swapper = home_ / "swap-for-link";
    fs::copy_file(LOOMIA_SWAP_FOR_LINK, swapper);
    ::chmod(swapper.c_str(), 0755);

    const DropPlaces drops(home_ / "tmp");
    for (const auto& [how, place] : drops.places) {
        SCOPED_TRACE(how);
        // The victim's own folder, and a shared one without the sticky bit.
        const fs::path mine = place / "mine";
        const fs::path shared = place / "shared";
        fs::create_directory(mine);
        writeFile(mine / "notes.txt", "mine");
        ::chmod(mine.c_str(), 0700);
        fs::create_directory(shared);
        ::chmod(shared.c_str(), 0777);
        const TreeSnapshot before = snapshotTree(mine);

        // The other user swaps the new folder for a link to the victim's
        // folder the moment it appears.
        std::vector<std::string> command(otherUser.begin() + 1, otherUser.end());
        command.insert(command.end(), {swapper.string(), shared.string(), "many", mine.string()});
        ChildProcess other(otherUser.front(), command, {.pipeOutput = false});

        bool failed = false;
        try {
            ArchivePromiseExport::write(archive, entryAt("many", true), resources, "", shared / "many");
        } catch (const std::exception&) {
            failed = true;
        }
        waitUntil([&] { return processEnded(other.pid()); }, std::chrono::seconds(5));
        other.kill();

        // Nothing was written into the victim's folder, nor its mode changed.
        EXPECT_EQ(treeDifferences(before, snapshotTree(mine)).substr(0, 300), "");
        struct stat info {};
        ASSERT_EQ(::stat(mine.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        // A drop that says it arrived arrived whole, wherever the other user
        // moved it afterwards.
        if (!failed) {
            const fs::path landed = fs::is_symlink(shared / "many") ? shared / "many.moved" : shared / "many";
            EXPECT_EQ(treeDifferences(dropped, snapshotTree(landed), {.permissions = false, .times = false}),
                      "");
        }
    }
}

// Dragging an entry out of an archive that makes the system TAR change a
// file outside (a hard link to the archive's own link to that file): the
// drag-out's extraction is the engine's, confined like any other, and the
// file outside keeps its mode, contents and time, whoever drags.
void draggedLinkThroughChangesNothingOutside(const fs::path& home) {
    const fs::path victim = home / "outside/key";
    writeFile(victim, "geheim\n");
    ::chmod(victim.c_str(), 0600);
    setTime(victim, 978307200);
    struct stat before {};
    ASSERT_EQ(::lstat(victim.c_str(), &before), 0);
    for (const std::string& kind : linkThroughKinds) {
        SCOPED_TRACE(kind);
        const fs::path archive = home / ("a." + kind);
        writeLinkThroughArchive(archive, victim, 0644);
        fs::create_directories(home / "drop");
        EXPECT_THROW(
            ArchivePromiseExport::write(archive, entryAt("h", false), resources, "", home / "drop/h"),
            std::exception);
        struct stat now {};
        ASSERT_EQ(::lstat(victim.c_str(), &now), 0);
        EXPECT_EQ(now.st_mode, before.st_mode) << std::oct << now.st_mode;
        EXPECT_EQ(now.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(readFile(victim), "geheim\n");
        EXPECT_TRUE(fs::is_empty(home / "drop"));
    }
}

TEST_F(ArchivePromiseExportTest, DraggedLinkThroughChangesNothingOutside) {
    draggedLinkThroughChangesNothingOutside(home_.path());
}

TEST(ArchivePromiseExport, DraggedLinkThroughChangesNothingOutsideForAUser) {
    if (rerunAsUnprivilegedUser()) {
        return;
    }
    TempDir home;
    PrivateTmpDir tmp(home / "tmp");
    draggedLinkThroughChangesNothingOutside(home.path());
}

} // namespace
