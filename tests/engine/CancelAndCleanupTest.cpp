// Cancellation and the removal of work folders on every way out.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "support/PrivateTmpDir.h"
#include "support/Requests.h"
#include "support/SampleTree.h"
#include "support/TempDir.h"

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
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        cancelledAt = Clock::now();
        engine.cancel();
    });
    try {
        engine.execute(readRequest(ArchiveAction::unpack, dir / "big.bz2", dir / "out"));
        ADD_FAILURE() << "the extraction ended before it was cancelled";
    } catch (const ArchiveFailure& failure) {
        EXPECT_EQ(failure.message(), cancelledMessage);
    }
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
