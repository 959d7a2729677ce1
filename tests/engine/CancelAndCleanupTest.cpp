// Cancellation and the removal of work folders on every way out.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "support/FailureMessage.h"
#include "support/PrivateTmpDir.h"
#include "support/Requests.h"
#include "support/SampleTree.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace loomia;
using namespace loomia::test;
using Clock = std::chrono::steady_clock;

TEST(ExtractionCancel, ExtractionOfALargeArchiveStopsWithinASecond) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    // 2 GB of zeros in a few kilobytes: 100 bzip2 streams of 20 MB each.
    const std::string make = "cd '" + dir.path().string() +
                             "' && head -c 20M /dev/zero | bzip2 -1 > one && "
                             "for i in $(seq 100); do cat one; done > big.bz2";
    ASSERT_EQ(std::system(make.c_str()), 0);

    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    Clock::time_point cancelledAt;
    // Cancelled once the tool has written part of its output (anything
    // besides the two inputs), however fast or slowly the machine runs.
    const auto writing = [&] {
        try {
            for (const auto& item : std::filesystem::recursive_directory_iterator(dir.path())) {
                const std::string name = item.path().filename().string();
                if (name != "one" && name != "big.bz2" && item.is_regular_file() && item.file_size() > 0) {
                    return true;
                }
            }
        } catch (const std::filesystem::filesystem_error&) {
            // A folder went away while it was read: look again.
        }
        return false;
    };
    std::thread canceller([&] {
        waitUntil(writing, std::chrono::minutes(1));
        cancelledAt = Clock::now();
        engine.cancel();
    });
    EXPECT_EQ(failureMessageOf(
                  [&] { engine.execute(readRequest(ArchiveAction::unpack, dir / "big.bz2", dir / "out")); }),
              cancelledMessage);
    const Clock::time_point returnedAt = Clock::now();
    canceller.join();
    EXPECT_LT(returnedAt - cancelledAt, std::chrono::seconds(1));
    EXPECT_EQ(countWorkFolders(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir / "out/big"));

    // A cancelled engine starts nothing more, and still cleans up.
    EXPECT_THROW(engine.execute(readRequest(ArchiveAction::test, dir / "big.bz2")), ArchiveFailure);
    EXPECT_THROW(engine.execute(packRequest(ArchiveFormat::zstd, {dir / "one"}, dir / "x.tar.zst")),
                 ArchiveFailure);
    EXPECT_EQ(countWorkFolders(), 0u);
}

TEST(WorkFolderCleanup, FailedReadsAndPacksLeaveNoWorkFolder) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    writeFile(dir / "broken.7z", "no archive");
    writeFile(dir / "broken.tar.xz", "no archive");
    writeFile(dir / "file", "x");
    std::filesystem::create_directories(dir / "unreadable.aar");
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EXPECT_THROW(engine.execute(readRequest(ArchiveAction::unpack, dir / "broken.7z", dir / "out")),
                 ArchiveFailure);
    EXPECT_THROW(engine.execute(readRequest(ArchiveAction::list, dir / "broken.tar.xz")), ArchiveFailure);
    EXPECT_THROW(engine.execute(readRequest(ArchiveAction::test, dir / "unreadable.aar")), std::exception);
    // The target cannot be made: a file is in its way.
    EXPECT_THROW(engine.execute(readRequest(ArchiveAction::unpack, dir / "broken.7z", dir / "file" / "sub")),
                 std::exception);
    EXPECT_THROW(engine.execute(packRequest(ArchiveFormat::xz, {dir / "missing"}, dir / "m.tar.xz")),
                 ArchiveFailure);
    EXPECT_EQ(countWorkFolders(), 0u);
}
