// bsdtar reports a damaged TAR header ("Damaged tar archive", "Retrying...")
// and carries on to exit with 0: the engine treats that as the failure it is,
// and the messages never become listing rows.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "support/EngineRecorder.h"
#include "support/FailureMessage.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/Requests.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace loomia;
using namespace loomia::test;

namespace {

// A TAR of three files, the second one's header checksum spoilt; also gzipped.
void makeArchives(const TempDir& dir) {
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
        writeFile(dir / "src" / name, std::string("data of ") + name + "\n");
    }
    const ProgramResult made =
        runProgram("/usr/bin/bsdtar", {"-cf", (dir / "good.tar").string(), "-C", (dir / "src").string(),
                                       "one.txt", "two.txt", "three.txt"});
    ASSERT_EQ(made.status, 0) << made.output;
    std::string bytes = readFile(dir / "good.tar");
    // Header of the second entry: after the first header and its one data block.
    bytes[1024 + 148] ^= 0x07;
    writeFile(dir / "bad.tar", bytes);
    const ProgramResult zipped = runProgram(
        "/bin/sh", {"-c", "gzip -c bad.tar > bad.tar.gz && gzip -c bad.tar > bad.tgz"}, {.cwd = dir.path()});
    ASSERT_EQ(zipped.status, 0) << zipped.output;
}

} // namespace

TEST(DamagedTar, UnpackTestAndListFail) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    makeArchives(dir);
    const std::string damaged = std::string(damagedArchiveMessage);
    for (const char* name : {"bad.tar", "bad.tar.gz", "bad.tgz"}) {
        SCOPED_TRACE(name);
        for (const ArchiveAction action : {ArchiveAction::unpack, ArchiveAction::test, ArchiveAction::list}) {
            ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
            EngineRecorder recorder(engine, true);
            EXPECT_EQ(failureMessageOf([&] { engine.execute(readRequest(action, dir / name, dir / "out")); }),
                      damaged)
                << static_cast<int>(action);
            for (const ArchiveEntry& row : recorder.rows) {
                EXPECT_EQ(row.path.find("tar:"), std::string::npos) << row.path;
            }
            EXPECT_EQ(countWorkFolders(), 0u);
        }
    }
    // The listing for the contents browser (a compressed TAR is read by the
    // engine itself) fails too, rather than showing the tool's messages.
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EXPECT_EQ(failureMessageOf([&] { engine.catalog(dir / "bad.tar.gz", ""); }), damaged);
}

TEST(DamagedTar, IntactArchiveStillReadsWhole) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    makeArchives(dir);
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EngineRecorder recorder(engine, true);
    engine.execute(readRequest(ArchiveAction::unpack, dir / "good.tar", dir / "out"));
    EXPECT_EQ(readFile(dir / "out/two.txt"), "data of two.txt\n");
    engine.execute(readRequest(ArchiveAction::list, dir / "good.tar"));
    ASSERT_EQ(recorder.rows.size(), 3u);
    EXPECT_EQ(recorder.rows[1].path, "two.txt");
}
