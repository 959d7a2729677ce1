// The copies of dragged entries handed to drop targets as file lists: each
// stays while a target may still read it and goes once the target has taken
// it (read it and let go, or moved it away), or at once when the drop did
// not happen.  The target's reads are real file accesses made here; the
// clock is the test's.
#include "model/DropCopyKeeper.h"
#include "model/ArchiveDragFolders.h"
#include "support/PrivateTmpDir.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = DropCopyKeeper::Clock;

namespace {

const Clock::time_point dropped = Clock::time_point{} + 1000h;

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Reads a file to its end the way a copying target does: open, read, close.
void readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(all.empty()) << path;
}

class DropCopyKeeperTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(home_ / "tmp");
        tmp_.emplace(home_ / "tmp");
        ASSERT_GE(keeper_.descriptor(), 0) << "inotify is not available";
    }

    void TearDown() override { ArchiveDragFolders::removeHolding(); }

    // A drop folder with one file in it, kept from now on.
    DropCopyKeeper::Key keepFile(fs::path* item = nullptr) {
        const fs::path folder = ArchiveDragFolders::newDropFolder();
        writeFile(folder / "Bericht.txt", "Inhalt");
        if (item != nullptr) {
            *item = folder / "Bericht.txt";
        }
        return keeper_.keep(folder, folder / "Bericht.txt");
    }

    // The number of "Loomia-drag-" folders in the temporary directory.
    static std::size_t dragFolders() {
        std::size_t count = 0;
        for (const auto& item : fs::directory_iterator(fs::temp_directory_path())) {
            count += item.path().filename().string().starts_with("Loomia-drag-") ? 1 : 0;
        }
        return count;
    }

    TempDir home_;
    std::optional<PrivateTmpDir> tmp_;
    DropCopyKeeper keeper_;
};

TEST_F(DropCopyKeeperTest, whatBecameOfTheDropDecidesForACopyNobodyReads) {
    struct Case {
        const char* name;
        std::optional<bool> accepted; // none: the drop has not ended
        Clock::duration later;
        bool kept;
    };
    const std::vector<Case> cases{
        {"a drag still running keeps its copy", std::nullopt, 100h, true},
        {"a refused drop's copy goes at once", false, 0s, false},
        {"an accepted drop waits for its reader", true, 9min, true},
        {"an accepted drop's unread copy goes at last", true, 10min, false},
    };
    for (const Case& c : cases) {
        const DropCopyKeeper::Key key = keepFile();
        if (c.accepted) {
            keeper_.dropEnded(key, *c.accepted, dropped);
        }
        keeper_.update(dropped + c.later);
        EXPECT_EQ(keeper_.holds(key), c.kept) << c.name;
        keeper_.forget(key);
    }
    EXPECT_EQ(keeper_.size(), 0u);
    // The run's drag folder went with the last drop folder.
    EXPECT_EQ(dragFolders(), 0u);
}

TEST_F(DropCopyKeeperTest, aCopyTheTargetReadGoesOnceNothingHasTouchedItForAWhile) {
    fs::path item;
    const DropCopyKeeper::Key key = keepFile(&item);
    keeper_.dropEnded(key, true, dropped);
    readWhole(item);
    const Clock::time_point read = dropped + 5s;
    EXPECT_EQ(keeper_.update(read), read + 60s);
    keeper_.update(read + 59s);
    EXPECT_TRUE(keeper_.holds(key));
    EXPECT_TRUE(fs::exists(item));
    keeper_.update(read + 60s);
    EXPECT_FALSE(keeper_.holds(key));
    EXPECT_FALSE(fs::exists(item.parent_path()));
    EXPECT_EQ(dragFolders(), 0u);
}

// Whoever lists the temporary directory's folders (a file manager showing
// it, a disk-usage tool) does not read the copy.
TEST_F(DropCopyKeeperTest, lookingIntoTheDropFolderIsNotReadingTheCopy) {
    fs::path item;
    const DropCopyKeeper::Key key = keepFile(&item);
    keeper_.dropEnded(key, true, dropped);
    for (int look = 0; look < 3; ++look) {
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(item.parent_path())) {
        }
        keeper_.update(dropped + std::chrono::minutes(look));
    }
    EXPECT_EQ(keeper_.update(dropped + 3min), dropped + 10min);
    keeper_.update(dropped + 10min);
    EXPECT_FALSE(keeper_.holds(key));
}

TEST_F(DropCopyKeeperTest, aCopyATargetHoldsOpenStaysWhateverTheTime) {
    fs::path item;
    const DropCopyKeeper::Key key = keepFile(&item);
    // The target opens it during the drop, before the drop has ended.
    const int reader = ::open(item.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    keeper_.update(dropped);
    keeper_.dropEnded(key, true, dropped);
    EXPECT_EQ(keeper_.update(dropped + 5h), std::nullopt);
    EXPECT_TRUE(keeper_.holds(key));
    ::close(reader);
    const Clock::time_point closed = dropped + 5h + 1s;
    keeper_.update(closed);
    EXPECT_TRUE(keeper_.holds(key));
    keeper_.update(closed + 60s);
    EXPECT_FALSE(keeper_.holds(key));
}

// A folder is copied one file after another: a file open deep inside keeps
// it, and so does every access that comes before the quiet time is over.
TEST_F(DropCopyKeeperTest, aFolderCopyStaysWhileItsFilesAreRead) {
    const fs::path folder = ArchiveDragFolders::newDropFolder();
    fs::create_directories(folder / "Projekt/Bilder/Alt");
    writeFile(folder / "Projekt/Notiz.txt", "a");
    writeFile(folder / "Projekt/Bilder/Alt/Foto.jpg", "b");
    const DropCopyKeeper::Key key = keeper_.keep(folder, folder / "Projekt");
    keeper_.dropEnded(key, true, dropped);

    readWhole(folder / "Projekt/Notiz.txt");
    keeper_.update(dropped + 1s);
    const int reader = ::open((folder / "Projekt/Bilder/Alt/Foto.jpg").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    keeper_.update(dropped + 50s);
    keeper_.update(dropped + 3h);
    EXPECT_TRUE(keeper_.holds(key));
    ::close(reader);
    keeper_.update(dropped + 3h + 1s);
    keeper_.update(dropped + 3h + 59s);
    EXPECT_TRUE(keeper_.holds(key));
    keeper_.update(dropped + 3h + 61s);
    EXPECT_FALSE(keeper_.holds(key));
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(DropCopyKeeperTest, aCopyTheTargetMovedAwayGoesAtOnce) {
    fs::path item;
    const DropCopyKeeper::Key key = keepFile(&item);
    const TempDir target;
    fs::rename(item, target / "Bericht.txt");
    keeper_.dropEnded(key, true, dropped);
    keeper_.update(dropped);
    EXPECT_FALSE(keeper_.holds(key));
    EXPECT_FALSE(fs::exists(item.parent_path()));
    EXPECT_TRUE(fs::exists(target / "Bericht.txt"));
}

// Several drags at once: each copy goes on its own terms, and the run's
// drag folder only with the last.
TEST_F(DropCopyKeeperTest, copiesGoOneByOne) {
    fs::path first;
    fs::path second;
    const DropCopyKeeper::Key read = keepFile(&first);
    const DropCopyKeeper::Key waiting = keepFile(&second);
    keeper_.dropEnded(read, true, dropped);
    keeper_.dropEnded(waiting, true, dropped);
    readWhole(first);
    keeper_.update(dropped + 1s);
    keeper_.update(dropped + 61s);
    EXPECT_FALSE(keeper_.holds(read));
    EXPECT_TRUE(keeper_.holds(waiting));
    EXPECT_EQ(dragFolders(), 1u);
    keeper_.forget(waiting);
    EXPECT_EQ(dragFolders(), 0u);
}

} // namespace
