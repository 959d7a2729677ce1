// Testing a single compressed stream decodes it through a pipe: nothing of
// the decoded data is ever written to a file.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "support/EngineRecorder.h"
#include "support/PrivateTmpDir.h"
#include "support/Requests.h"
#include "support/TempDir.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

using namespace loomia;
using namespace loomia::test;

namespace {

const std::string closingLine =
    "Archiv vollständig gelesen. Prüfsummen wurden geprüft, soweit das Format sie enthält.\n";

void shell(const std::filesystem::path& folder, const std::string& code) {
    const std::string command =
        "cd '" + folder.string() + "' && LRZIP=NOCONFIG sh -e -c '" + code + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << code;
}

// While it lives, no process of ours or of the tools it starts can write a
// file larger than `bytes`: a decoder that stores the decoded stream
// somewhere fails at once.  Pipes and the null device have no such limit.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &previous_); }

private:
    rlimit previous_{};
};

constexpr rlim_t limit = 1 << 20;

struct StreamCase {
    std::string archive;
    // Shell code that makes it from "data.tar" or "notes.txt".
    std::string make;
    bool holdsTar;
};

void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.archive;
}

class StreamTest : public testing::TestWithParam<StreamCase> {};

} // namespace

TEST_P(StreamTest, DecodesThroughAPipeWithoutStoringTheData) {
    const StreamCase& c = GetParam();
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    // About 3 MB each, well above the file size limit of the run.
    shell(dir.path(), "mkdir data && seq 1 450000 > data/zahlen.txt && echo klein > data/klein.txt && "
                      "tar -cf data.tar data && seq 1 450000 > notes.txt && " +
                          c.make);
    ASSERT_GT(std::filesystem::file_size(dir / "notes.txt"), 2 * limit);

    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EngineRecorder recorder(engine);
    {
        FileSizeLimit sizeLimit(limit);
        engine.execute(readRequest(ArchiveAction::test, dir / c.archive));
    }
    const std::string log = recorder.log();
    if (c.holdsTar) {
        EXPECT_NE(log.find("x data/zahlen.txt\n"), std::string::npos) << log;
        EXPECT_NE(log.find("x data/klein.txt\n"), std::string::npos) << log;
    }
    EXPECT_TRUE(log.ends_with(closingLine)) << log;
    ASSERT_FALSE(recorder.progress.empty());
    EXPECT_EQ(recorder.progress.back(), 1.0);
    for (const std::optional<double>& fraction : recorder.progress) {
        EXPECT_TRUE(!fraction || (*fraction >= 0.0 && *fraction <= 1.0));
    }
    EXPECT_EQ(countWorkFolders(), 0u);
    // Both tools of the pipe were reaped.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

INSTANTIATE_TEST_SUITE_P(Decoders, StreamTest,
                         testing::Values(StreamCase{"data.tar.gz", "gzip -k data.tar", true},
                                         StreamCase{"data.tgz", "gzip -c data.tar > data.tgz", true},
                                         StreamCase{"data.tar.bz2", "bzip2 -k data.tar", true},
                                         StreamCase{"data.tar.xz", "xz -k data.tar", true},
                                         StreamCase{"data.tar.lzma",
                                                    "xz --format=lzma -c data.tar > data.tar.lzma", true},
                                         StreamCase{"data.tar.lz", "lzip -k data.tar", true},
                                         StreamCase{"data.tar.zst", "zstd -q data.tar", true},
                                         // No TAR in the name: the header tells.
                                         StreamCase{"data.tzst", "zstd -q -c data.tar > data.tzst", true},
                                         StreamCase{"data.tar.br", "brotli -k data.tar", true},
                                         StreamCase{"data.tar.lrz", "lrzip -q -l data.tar", true},
                                         StreamCase{"notes.txt.gz", "gzip -k notes.txt", false},
                                         StreamCase{"notes.txt.zst", "zstd -q notes.txt", false},
                                         StreamCase{"notes.txt.lrz", "lrzip -q -l notes.txt", false}),
                         [](const testing::TestParamInfo<StreamCase>& caseInfo) {
                             std::string name = caseInfo.param.archive;
                             for (char& ch : name) {
                                 if (ch == '.') {
                                     ch = '_';
                                 }
                             }
                             return name;
                         });

// A damaged stream fails as the decoder's failure, a damaged TAR inside as
// the TAR's; an encrypted ZIP inside is refused as before.
TEST(StreamTestFailures, DamagedStreamsAndDamagedTarsFail) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    shell(dir.path(), "mkdir data && seq 1 450000 > data/zahlen.txt && tar -cf data.tar data && "
                      "gzip -c data.tar > data.tar.gz && head -c 200000 data.tar.gz > cut.tar.gz && "
                      // The first header's checksum field overwritten.
                      "cp data.tar bad.tar && printf 99999999 | dd of=bad.tar bs=1 seek=148 conv=notrunc && "
                      "zstd -q -c bad.tar > bad.tar.zst");
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    const auto failureOf = [&](const char* name) {
        try {
            engine.execute(readRequest(ArchiveAction::test, dir / name));
        } catch (const ArchiveFailure& failure) {
            return failure.message();
        }
        return std::string("no failure");
    };
    EXPECT_TRUE(failureOf("cut.tar.gz").starts_with("Vorgang fehlgeschlagen (Code 2)"))
        << failureOf("cut.tar.gz");
    const std::string damaged = failureOf("bad.tar.zst");
    EXPECT_TRUE(damaged == damagedArchiveMessage || damaged.starts_with("Vorgang fehlgeschlagen")) << damaged;
    EXPECT_EQ(countWorkFolders(), 0u);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

// Cancelling stops the decoder and the system TAR together, and both are reaped.
TEST(StreamTestCancel, CancelStopsBothToolsOfThePipe) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    // A TAR header for a 2000 MB file, followed by 2000 MB of zeros: a few
    // kilobytes of bzip2 streams.
    shell(dir.path(),
          "truncate -s 2000M huge && (tar -cf - huge || true) | head -c 512 | bzip2 > big.tar.bz2 && "
          "head -c 20M /dev/zero | bzip2 -1 > zeros.bz2 && "
          "for i in $(seq 100); do cat zeros.bz2; done >> big.tar.bz2 && rm huge");
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    std::mutex mutex;
    std::condition_variable seen;
    bool started = false;
    // The first measured progress comes once the system TAR has named the
    // entry, so both tools run.
    const auto release = [&] {
        std::lock_guard guard(mutex);
        started = true;
        seen.notify_all();
    };
    engine.progress = [&](std::optional<double> fraction) {
        if (fraction) {
            release();
        }
    };
    std::thread canceller([&] {
        std::unique_lock lock(mutex);
        seen.wait(lock, [&] { return started; });
        engine.cancel();
    });
    try {
        engine.execute(readRequest(ArchiveAction::test, dir / "big.tar.bz2"));
        ADD_FAILURE() << "the test ended before it was cancelled";
    } catch (const ArchiveFailure& failure) {
        EXPECT_EQ(failure.message(), cancelledMessage);
    }
    release();
    canceller.join();
    EXPECT_EQ(countWorkFolders(), 0u);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}
