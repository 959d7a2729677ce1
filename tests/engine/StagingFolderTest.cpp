// The private folder of an extraction and the move of its result into the
// target, on its own: what merges, what is kept, which bits are cleared,
// and that a failed move is undone.
#include "engine/files/StagingFolder.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The path of an open folder, for writing into it as the tools would.
fs::path pathOf(int folder) {
    return "/proc/self/fd/" + std::to_string(folder);
}

std::vector<std::string> hiddenScratch(const fs::path& target) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(target)) {
        if (item.path().filename().string().starts_with(".Loomia-")) {
            names.push_back(item.path().filename().string());
        }
    }
    return names;
}

} // namespace

TEST(StagingFolder, MergesFoldersKeepsEverythingElseAndClearsSpecialBits) {
    TempDir dir;
    const fs::path target = dir / "target";
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    writeFile(target / "d/old", "user");
    writeFile(target / "f", "user");
    fs::create_directory_symlink(outside, target / "l");
    std::vector<std::string> kept;
    {
        const StagingFolder staging(target);
        EXPECT_EQ(modeOf(pathOf(staging.folder()) / "."), 0700u);
        const fs::path out = pathOf(staging.output());
        writeFile(out / "d/old", "archive");
        writeFile(out / "d/new", "archive");
        writeFile(out / "l/x", "archive");
        writeFile(out / "f", "archive");
        writeFile(out / "p", "#!/bin/sh\n");
        fs::create_directories(out / "s/inner");
        fs::create_directories(out / "g");
        ::chmod((out / "p").c_str(), 06755);
        ::chmod((out / "s").c_str(), 01777);
        ::chmod((out / "s/inner").c_str(), 03777);
        ::chmod((out / "g").c_str(), 02755);

        staging.moveIntoTarget([&](std::string_view name) { kept.emplace_back(name); });
    }
    std::ranges::sort(kept);
    EXPECT_EQ(kept, (std::vector<std::string>{"d/old", "f", "l"}));
    EXPECT_EQ(readFile(target / "d/old"), "user");
    EXPECT_EQ(readFile(target / "d/new"), "archive");
    EXPECT_EQ(readFile(target / "f"), "user");
    EXPECT_TRUE(fs::is_symlink(target / "l"));
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(modeOf(target / "p"), 0755u);
    EXPECT_EQ(modeOf(target / "s"), 0777u);
    EXPECT_EQ(modeOf(target / "s/inner"), 0777u);
    EXPECT_EQ(modeOf(target / "g"), 0755u);
    EXPECT_TRUE(hiddenScratch(target).empty());
}

// A target that passes set-group-ID on to new folders keeps doing so.
TEST(StagingFolder, InheritedSetGroupIdStays) {
    TempDir dir;
    const fs::path target = dir / "target";
    fs::create_directories(target);
    ::chmod(target.c_str(), 02775);
    {
        const StagingFolder staging(target);
        fs::create_directories(pathOf(staging.output()) / "shared");
        staging.moveIntoTarget([](std::string_view) {});
    }
    EXPECT_EQ(modeOf(target / "shared") & 02000, 02000u);
}

// When a move fails part-way, the items already moved go back: the target
// is as it was.  (Needs a folder its owner cannot write, so not as root.)
TEST(StagingFolder, FailedMoveIsUndone) {
    if (rerunAsUnprivilegedUser()) {
        return;
    }
    TempDir dir;
    const fs::path target = dir / "target";
    fs::create_directories(target / "locked");
    writeFile(target / "mine", "user");
    {
        const StagingFolder staging(target);
        for (const char* name : {"a", "b", "locked/x", "y", "z"}) {
            writeFile(pathOf(staging.output()) / name, "archive");
        }
        ::chmod((target / "locked").c_str(), 0555);
        EXPECT_THROW(staging.moveIntoTarget([](std::string_view) {}), fs::filesystem_error);
    }
    ::chmod((target / "locked").c_str(), 0755);
    std::vector<std::string> names;
    for (const auto& item : fs::recursive_directory_iterator(target)) {
        names.push_back(fs::relative(item.path(), target).string());
    }
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"locked", "mine"}));
}

// The clean-up at start removes only what ended runs left: the folder of an
// extraction still going on (here, in this very process) stays, and a record
// naming anything but a private folder removes nothing.
TEST(StagingFolder, CleanUpLeavesRunningExtractionsAndStrangersAlone) {
    TempDir dir;
    const ScopedEnv state("XDG_STATE_HOME", (dir / "state").string());
    const fs::path target = dir / "target";
    fs::create_directories(target / "mine");
    writeFile(stagingRecordFolder() / "forged.record", (target / "mine").string() + "\n");
    {
        const StagingFolder staging(target);
        removeLeftStagingFolders();
        EXPECT_EQ(hiddenScratch(target).size(), 1u);
    }
    EXPECT_TRUE(hiddenScratch(target).empty());
    EXPECT_TRUE(fs::is_directory(target / "mine"));
    EXPECT_TRUE(fs::is_empty(stagingRecordFolder()));
}
