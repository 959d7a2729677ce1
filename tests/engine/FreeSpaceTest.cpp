// Archives that expand far beyond their size (bombs) stop before the file
// system they fill is full, with a message that says so, and leave nothing
// behind; an extraction's intermediate files never go to the temporary
// folder.  On small file systems of their own (tmpfs, which needs root).
#include "engine/ArchiveEngine.h"
#include "engine/process/WriteWatch.h"
#include "support/FailureMessage.h"
#include "support/FakeTool.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/Requests.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"
#include "support/UdifImages.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;

namespace {

std::uint64_t availableIn(const fs::path& folder) {
    struct statvfs info {};
    ::statvfs(folder.c_str(), &info);
    return std::uint64_t{info.f_bavail} * info.f_frsize;
}

// A target file system of 64 MiB and a temporary folder on one of 16 MiB.
class FreeSpace : public testing::Test {
protected:
    void SetUp() override {
        if (!target_.mounted() || !temporary_.mounted()) {
            GTEST_SKIP() << "cannot mount a small tmpfs here (" << target_.reason() << "; needs root)";
        }
        tmp_.emplace(temporary_.path());
        emptyTemporary_ = availableIn(temporary_.path());
    }

    // The 100 GiB in 12 KB of a disk image of zero-fill chunks, and 150 MB
    // of zeros in a 7z of 22 KB.
    fs::path bomb(const std::string& kind) {
        if (kind == "dmg") {
            writeFile(dir / "bomb.dmg", makeZeroFillImage(100ULL << 30));
        } else {
            const fs::path zeros = dir / "src/zeros";
            writeFile(zeros, "");
            fs::resize_file(zeros, 150'000'000);
            const ProgramResult made = runProgram(
                findProgram("7zz"), {"a", "-bso0", "-bsp0", (dir / "bomb.7z").string(), zeros.string()});
            EXPECT_EQ(made.status, 0) << made.output;
            fs::remove(zeros);
        }
        return dir / ("bomb." + kind);
    }

    std::string spaceFailure(const fs::path& place) const {
        return std::string(notEnoughSpaceMessage) + "\n" + place.string();
    }

    // Nothing stays on either file system, and the temporary folder was
    // never written to.
    void expectNothingLeft() const {
        EXPECT_TRUE(fs::is_empty(target_.path())) << fs::directory_iterator(target_.path())->path();
        EXPECT_TRUE(fs::is_empty(temporary_.path())) << fs::directory_iterator(temporary_.path())->path();
        EXPECT_EQ(availableIn(temporary_.path()), emptyTemporary_);
    }

    TempDir dir;
    SmallFileSystem target_{dir / "target", "64m"};
    SmallFileSystem temporary_{dir / "tmp", "16m"};
    std::optional<PrivateTmpDir> tmp_;
    std::uint64_t emptyTemporary_ = 0;
};

} // namespace

TEST_F(FreeSpace, BombsStopBeforeTheTargetIsFull) {
    for (const std::string kind : {"dmg", "7z"}) {
        SCOPED_TRACE(kind);
        const fs::path archive = bomb(kind);
        const fs::path out = target_.path() / "out";
        ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
        EXPECT_EQ(failureMessageOf([&] { engine.execute(readRequest(ArchiveAction::unpack, archive, out)); }),
                  spaceFailure(out));
        expectNothingLeft();
    }
}

// A test has no target: the disk image's volume goes to the temporary
// folder, which it must not fill either.
TEST_F(FreeSpace, TestingABombStopsBeforeTheTemporaryFolderIsFull) {
    const fs::path archive = bomb("dmg");
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EXPECT_EQ(failureMessageOf([&] { engine.execute(readRequest(ArchiveAction::test, archive)); }),
              spaceFailure(temporary_.path()));
    expectNothingLeft();
}

// Many files, none of them large: the watch stops the tool while there is
// still room, so it never meets a full disk.
TEST_F(FreeSpace, ManySmallFilesStopBeforeTheDiskIsFull) {
    makeResourceFolders(dir / "res");
    const FakeTool tool(dir / "res/Tools/shared/7zz",
                        "i=0; while [ $i -lt 1000 ]; do\n"
                        "  head -c 1048576 /dev/zero > \"Inhalt/f$i\" || { echo 'a write failed'; exit 1; }\n"
                        "  i=$((i + 1)); sleep 0.03\n"
                        "done");
    writeFile(dir / "many.7z", "7z");
    const fs::path out = target_.path() / "out";
    ArchiveEngine engine(dir / "res");
    std::string log;
    engine.emit = [&](std::string_view line) { log += line; };
    EXPECT_EQ(
        failureMessageOf([&] { engine.execute(readRequest(ArchiveAction::unpack, dir / "many.7z", out)); }),
        spaceFailure(out));
    EXPECT_EQ(log.find("a write failed"), std::string::npos) << log;
    expectNothingLeft();
}

// The margin kept free: 5 % of the file system, at most 256 MiB.
TEST(FreeSpaceMargin, GrowsWithTheFileSystemUpToAQuarterGigabyte) {
    EXPECT_EQ(WriteWatch::margin(64ULL << 20), (64ULL << 20) / 20);
    EXPECT_EQ(WriteWatch::margin(4ULL << 30), (4ULL << 30) / 20);
    EXPECT_EQ(WriteWatch::margin(5ULL << 30), 256ULL << 20);
    EXPECT_EQ(WriteWatch::margin(2ULL << 40), 256ULL << 20);
}
