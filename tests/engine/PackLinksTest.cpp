// Symbolic links and pipes in what is packed, with the real tools: a link is
// stored as a link, never followed out of the selection, a dangling one is no
// reason to fail, and no packer waits on a pipe.
#include "engine/ArchiveEngine.h"
#include "support/EngineRecorder.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/Requests.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace loomia;
using namespace loomia::test;

namespace {

struct LinkCase {
    ArchiveFormat format;
    // A tool of the resource folder the format needs that Debian lacks: the
    // case is skipped where it is not installed.
    std::string needs = {};
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << rawValue(c.format);
}

const std::filesystem::path resources(LOOMIA_TEST_RESOURCES);

// A folder outside the selection with a file that must never be packed, and
// links to it both inside a packed folder and selected themselves.
class PackLinks : public testing::TestWithParam<LinkCase> {
protected:
    void SetUp() override {
        if (!GetParam().needs.empty() && !std::filesystem::exists(resources / GetParam().needs)) {
            GTEST_SKIP() << GetParam().needs << " is not installed";
        }
        writeFile(outside / "fremd.txt", "fremd\n");
        writeFile(dir / "in/Ordner/a.txt", "a\n");
        std::filesystem::create_symlink(outside, dir / "in/Ordner/Fremd");
        std::filesystem::create_symlink("nirgends", dir / "in/Ordner/Lose");
        std::filesystem::create_symlink(outside, dir / "in/Verweis");
        std::filesystem::create_symlink("nirgends", dir / "in/Ins-Leere");
    }

    std::filesystem::path archive() const {
        return dir / ("a." + std::string(fileExtension(GetParam().format)));
    }

    // What the archive holds, unpacked into a fresh folder.  7-Zip reads an
    // ISO image's Joliet names only and drops its Rock Ridge links, so ISO
    // images are unpacked with bsdtar, which reads Rock Ridge.
    TreeSnapshot unpacked() {
        const std::filesystem::path out = dir / "out";
        if (GetParam().format == ArchiveFormat::iso) {
            std::filesystem::create_directories(out);
            const ProgramResult result =
                runProgram(resources / "Tools/system/tar", {"-xf", archive().string(), "-C", out.string()});
            EXPECT_EQ(result.status, 0) << result.output;
        } else {
            engine.execute(readRequest(ArchiveAction::unpack, archive(), out));
        }
        return snapshotTree(out);
    }

    // The item is a link whose text ends with target: 7-Zip, when it
    // unpacks, puts the target folder before an absolute link text.
    static void expectLink(const TreeSnapshot& tree, const std::string& name, const std::string& target) {
        const auto item = tree.find(name);
        ASSERT_NE(item, tree.end()) << name << " is missing";
        EXPECT_EQ(item->second.type, 'l') << name << " is not a link";
        EXPECT_TRUE(item->second.contents.ends_with(target)) << name << " -> " << item->second.contents;
    }

    static void expectNothingFromOutside(const TreeSnapshot& tree) {
        for (const auto& [name, item] : tree) {
            EXPECT_EQ(name.find("fremd.txt"), std::string::npos) << "packed from outside: " << name;
        }
    }

    TempDir dir;
    PrivateTmpDir tmp{dir / "tmp"};
    std::filesystem::path outside = dir / "Draußen";
    ArchiveEngine engine{resources};
};

} // namespace

TEST_P(PackLinks, LinksInsideAPackedFolderStayLinks) {
    engine.execute(packRequest(GetParam().format, {dir / "in/Ordner"}, archive()));

    const TreeSnapshot tree = unpacked();
    expectNothingFromOutside(tree);
    ASSERT_TRUE(tree.contains("Ordner/a.txt"));
    EXPECT_EQ(tree.at("Ordner/a.txt").contents, "a\n");
    expectLink(tree, "Ordner/Fremd", outside.string());
    expectLink(tree, "Ordner/Lose", "nirgends");
    EXPECT_EQ(countWorkFolders(), 0u);
}

// A selected link is stored as the link, like a file manager's own copy of
// it would be, and like links inside a selected folder.
TEST_P(PackLinks, SelectedLinksArePackedAsLinks) {
    engine.execute(packRequest(GetParam().format, {dir / "in/Verweis", dir / "in/Ins-Leere"}, archive()));

    const TreeSnapshot tree = unpacked();
    expectNothingFromOutside(tree);
    expectLink(tree, "Verweis", outside.string());
    expectLink(tree, "Ins-Leere", "nirgends");
    EXPECT_EQ(countWorkFolders(), 0u);
}

namespace {

// A packer that opened the pipe to read it would wait for data for good (and
// would ignore a cancellation's SIGTERM while it waits).  Should the pack
// outlast any sane time, the pipe is opened for writing and closed, so the
// reader sees its end, the run finishes and the test fails instead of
// hanging the suite.
class PipeWatchdog {
public:
    explicit PipeWatchdog(std::filesystem::path pipe)
        : thread_([this, pipe = std::move(pipe)] {
              std::unique_lock lock(mutex_);
              if (ended_.wait_for(lock, std::chrono::minutes(1), [this] { return done_; })) {
                  return;
              }
              fired_ = true;
              while (!ended_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; })) {
                  if (const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
                      ::close(fd);
                  }
              }
          }) {}
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;
    ~PipeWatchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }

    bool fired() {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

} // namespace

// ZIP and WIM leave pipes out (7-Zip would wait on them for data); the other
// formats store them as what they are.
TEST_P(PackLinks, APipeInAPackedFolderNeverBlocks) {
    const std::filesystem::path pipe = dir / "in/Ordner/Rohr";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    EngineRecorder recorder(engine);
    {
        PipeWatchdog watchdog(pipe);
        engine.execute(packRequest(GetParam().format, {dir / "in/Ordner"}, archive()));
        EXPECT_FALSE(watchdog.fired()) << "the packer waited on the pipe";
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(archive()));
    const bool leftOut = GetParam().format == ArchiveFormat::zip || GetParam().format == ArchiveFormat::wim;
    EXPECT_EQ(recorder.log().find("Übersprungen (Pipe, Socket oder Gerät): Ordner/Rohr\n") !=
                  std::string::npos,
              leftOut)
        << recorder.log();
}

INSTANTIATE_TEST_SUITE_P(DebianTools, PackLinks,
                         testing::Values(LinkCase{ArchiveFormat::seven}, LinkCase{ArchiveFormat::zip},
                                         LinkCase{ArchiveFormat::wim}, LinkCase{ArchiveFormat::tar},
                                         LinkCase{ArchiveFormat::gzip}, LinkCase{ArchiveFormat::bzip},
                                         LinkCase{ArchiveFormat::xz}, LinkCase{ArchiveFormat::lzip},
                                         LinkCase{ArchiveFormat::brotli}, LinkCase{ArchiveFormat::zstd},
                                         LinkCase{ArchiveFormat::lrzip}, LinkCase{ArchiveFormat::aar},
                                         LinkCase{ArchiveFormat::dmg}, LinkCase{ArchiveFormat::iso},
                                         LinkCase{ArchiveFormat::rar, "Tools/x86_64/rar"}),
                         [](const testing::TestParamInfo<LinkCase>& test) {
                             return std::string(rawValue(test.param.format));
                         });
