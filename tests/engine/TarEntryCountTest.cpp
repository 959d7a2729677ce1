// The TAR header count agrees with the system TAR's own listing, and gives
// up (so the tool counts) wherever it cannot be sure.
#include "engine/formats/tar/TarEntryCount.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;

namespace {

// A tree with what TAR writers spell in special ways: long names, a long
// link target, links, a hard link, an empty folder, a non-ASCII name.
fs::path makeTree(const fs::path& parent) {
    const fs::path root = parent / "tree";
    const std::string longName(140, 'n');
    writeFile(root / "a.txt", "a");
    writeFile(root / "sub" / longName, std::string(3000, 'x'));
    writeFile(root / (std::string(90, 'd') + "/" + std::string(90, 'e') + "/f"), "deep");
    writeFile(root / "Grüße.txt", "");
    fs::create_directories(root / "empty");
    fs::create_symlink("a.txt", root / "link");
    fs::create_symlink(std::string(150, 't'), root / "longlink");
    fs::create_hard_link(root / "a.txt", root / "hard");
    return root;
}

int toolCount(const fs::path& archive) {
    const ProgramResult listed = runProgram(findProgram("bsdtar"), {"-tf", archive.string()});
    EXPECT_EQ(listed.status, 0) << listed.output;
    int lines = 0;
    for (const char c : listed.output) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

} // namespace

TEST(TarEntryCount, AgreesWithTheSystemTarForEveryWriterFormat) {
    TempDir dir;
    const fs::path tree = makeTree(dir.path());
    for (const std::string format : {"ustar", "pax", "gnutar", "v7", "restricted"}) {
        SCOPED_TRACE(format);
        const fs::path archive = dir / (format + ".tar");
        const std::string command = "bsdtar --format " + format + " -cf '" + archive.string() + "' -C '" +
                                    dir.path().string() + "' tree 2>/dev/null";
        if (std::system(command.c_str()) != 0) {
            continue; // a format that cannot hold one of the names refuses the whole tree
        }
        EXPECT_EQ(countTarEntries(archive), std::optional<int>(toolCount(archive)));
    }
    // GNU tar's own long-name records.
    const fs::path gnu = dir / "gnu.tar";
    if (std::system(
            ("tar --format=gnu -cf '" + gnu.string() + "' -C '" + dir.path().string() + "' tree").c_str()) ==
        0) {
        EXPECT_EQ(countTarEntries(gnu), std::optional<int>(toolCount(gnu)));
    }
}

TEST(TarEntryCount, LeavesEverythingUnsureToTheTool) {
    TempDir dir;
    makeTree(dir.path());
    const std::string base = "-C '" + dir.path().string() + "' tree";
    ASSERT_EQ(std::system(("bsdtar -cf '" + (dir / "good.tar").string() + "' " + base).c_str()), 0);
    ASSERT_EQ(std::system(("bsdtar --format odc -cf '" + (dir / "a.cpio").string() + "' " + base).c_str()),
              0);
    ASSERT_EQ(std::system(("bsdtar --format zip -cf '" + (dir / "a.zip").string() + "' " + base).c_str()), 0);
    const std::string good = readFile(dir / "good.tar");
    writeFile(dir / "cut.tar", good.substr(0, 2048 + 100));
    std::string damaged = good;
    damaged[0] ^= 1; // the first header's checksum no longer matches
    writeFile(dir / "damaged.tar", damaged);
    writeFile(dir / "empty.tar", "");

    EXPECT_TRUE(countTarEntries(dir / "good.tar"));
    for (const char* name : {"a.cpio", "a.zip", "cut.tar", "damaged.tar", "empty.tar", "missing.tar"}) {
        EXPECT_EQ(countTarEntries(dir / name), std::nullopt) << name;
    }
    EXPECT_EQ(countTarEntries(dir.path()), std::nullopt) << "a folder";
}
