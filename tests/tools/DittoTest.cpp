// ditto stand-in: copies a file or a tree like `cp -a -T -- SRC DST`.
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace fs = std::filesystem;
using namespace loomia::test;

namespace {

// Runs the program systemToolPath gives for "ditto" with the given arguments.
ProgramResult ditto(const std::vector<std::string>& arguments) {
    return runProgram(systemToolPath("ditto"), arguments);
}

// Sets access and modification time to one value. AT_SYMLINK_NOFOLLOW stamps a link itself, so the
// dangling link gets a time instead of failing on its absent target.
void setTime(const fs::path& path, std::int64_t seconds, long nanoseconds) {
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A tree with every kind of item ditto must keep: modes, nanosecond times,
// relative, absolute and dangling links, a hard link, binary data, an empty
// file and a read-only folder with contents.
fs::path makeSourceTree(const TempDir& dir) {
    // All entries are created first; modes and times come after, because a later creation would
    // change a folder's time.
    const fs::path src = dir / "src";
    writeFile(src / "a.txt", "alpha\n");
    // The literal is split after "\x7f" because a hex escape would also take the hex digit E. The
    // length 8 keeps the embedded NUL, and 70000 'z' bytes follow, 70008 in all.
    writeFile(src / "bin" / "tool", std::string("\x7f"
                                                "ELF\0\x01\x02\xff",
                                                8) +
                                        std::string(70000, 'z'));
    writeFile(src / "secret", "s");
    writeFile(src / "empty", "");
    writeFile(src / "ro" / "inner" / "x", "x");
    fs::create_symlink("a.txt", src / "rel-link");
    fs::create_symlink("/nonexistent/target", src / "dangling");
    fs::create_symlink("../a.txt", src / "bin" / "up-link");
    // `hard` shares a.txt's inode, a pairing the copy must keep.
    fs::create_hard_link(src / "a.txt", src / "hard");
    ::chmod((src / "bin" / "tool").c_str(), 0755);
    ::chmod((src / "secret").c_str(), 0600);
    ::chmod((src / "bin").c_str(), 0750);
    // Each item in iteration order gets a time 1000 seconds after the previous one, all with
    // 123456789 nanoseconds. a.txt and `hard` share one inode, so whichever comes later sets the
    // time of both.
    std::int64_t second = 1500000000;
    for (const auto& item : fs::recursive_directory_iterator(src)) {
        setTime(item.path(), second, 123456789);
        second += 1000;
    }
    ::chmod((src / "ro").c_str(), 0555);
    // The root is set last and apart, because recursive_directory_iterator never yields src
    // itself; its 5 nanoseconds differ from every inner time.
    setTime(src, 1400000000, 5);
    return src;
}

} // namespace

TEST(Ditto, CopiesATreeWithModesTimesAndLinks) {
    TempDir dir;
    const fs::path src = makeSourceTree(dir);
    const ProgramResult run = ditto({src.string(), (dir / "dst").string()});
    ASSERT_EQ(run.status, 0) << run.output;
    // A successful copy prints nothing.
    EXPECT_EQ(run.output, "");

    TreeComparison exact;
    // Times must match down to the nanosecond, so 123456789 has to survive, not only the seconds.
    exact.nanoseconds = true;
    EXPECT_EQ(treeDifferences(snapshotTree(src), snapshotTree(dir / "dst"), exact), "");
    // The destination root itself must carry the source root's 1400000000 seconds.
    struct stat top {};
    ASSERT_EQ(::stat((dir / "dst").c_str(), &top), 0);
    EXPECT_EQ(top.st_mtim.tv_sec, 1400000000);

    const TreeSnapshot copy = snapshotTree(dir / "dst");
    // `hard` and a.txt must share an inode in the copy, while the copy's a.txt has an inode of its
    // own, apart from the source's.
    EXPECT_EQ(copy.at("hard").inode, copy.at("a.txt").inode) << "hard links stay hard links";
    EXPECT_NE(copy.at("a.txt").inode, snapshotTree(src).at("a.txt").inode)
        << "a copy, not a link to the source";
}

TEST(Ditto, CopiesASingleFileOrLinkToANewName) {
    TempDir dir;
    const fs::path src = makeSourceTree(dir);
    ASSERT_EQ(ditto({(src / "bin" / "tool").string(), (dir / "tool-copy").string()}).status, 0);
    ASSERT_EQ(ditto({(src / "rel-link").string(), (dir / "link-copy").string()}).status, 0);

    const TreeSnapshot original = snapshotTree(src);
    // A snapshot of the whole temporary folder, so the two copies appear under their top-level
    // names beside src.
    const TreeSnapshot copies = snapshotTree(dir.path());
    EXPECT_EQ(copies.at("tool-copy").contents, original.at("bin/tool").contents);
    EXPECT_EQ(copies.at("tool-copy").permissions, 0755u);
    EXPECT_EQ(copies.at("tool-copy").mtimeNanoseconds, 123456789);
    // The link is copied as a link, type 'l' with its text "a.txt", not as the file it points to.
    EXPECT_EQ(copies.at("link-copy").type, 'l');
    EXPECT_EQ(copies.at("link-copy").contents, "a.txt");
}

TEST(Ditto, MergesIntoAnExistingFolderWithoutWritingThroughLinks) {
    TempDir dir;
    const fs::path src = makeSourceTree(dir);
    const fs::path dst = dir / "dst";
    writeFile(dst / "keep.txt", "mine");
    writeFile(dir / "outside.txt", "untouched");
    // In the existing destination, a.txt is a link to a file outside it.
    fs::create_symlink(dir / "outside.txt", dst / "a.txt");

    const ProgramResult run = ditto({src.string(), dst.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(readFile(dst / "keep.txt"), "mine");
    EXPECT_EQ(readFile(dir / "outside.txt"), "untouched");
    // The link is replaced by a regular file with the source's data; writing through it would have
    // changed outside.txt.
    EXPECT_FALSE(fs::is_symlink(dst / "a.txt"));
    EXPECT_EQ(readFile(dst / "a.txt"), "alpha\n");
}

TEST(Ditto, RejectsOptionsAndBadOperands) {
    TempDir dir;
    writeFile(dir / "src" / "sub" / "f", "f");
    writeFile(dir / "file", "keep");
    const std::string src = (dir / "src").string();
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // Usage errors, including any option and even "--", exit with 2; a missing source, a folder
    // onto a file or a folder into its own subfolder exit with 1.
    const std::vector<Case> cases = {
        {{}, 2},
        {{src}, 2},
        {{src, (dir / "x").string(), (dir / "y").string()}, 2},
        {{"-V", src, (dir / "x").string()}, 2},
        {{"--", src, (dir / "x").string()}, 2},
        {{"--rsrc", src, (dir / "x").string()}, 2},
        {{(dir / "missing").string(), (dir / "x").string()}, 1},
        {{src, (dir / "file").string()}, 1},               // a folder onto a file
        {{src, (dir / "src" / "sub" / "in").string()}, 1}, // a folder into itself
    };
    for (const Case& c : cases) {
        const ProgramResult run = ditto(c.arguments);
        EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.arguments) << run.output;
        EXPECT_NE(run.output, "") << "every failure says why";
    }
    // Together these show no case left anything behind: the file keeps its data and neither target
    // was created.
    EXPECT_EQ(readFile(dir / "file"), "keep");
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists(dir / "src" / "sub" / "in"));
}

TEST(Ditto, KeepsExtendedAttributes) {
    TempDir dir;
    writeFile(dir / "src" / "d" / "f", "f");
    const std::string value = "https://example.invalid/f";
    for (const fs::path& item : {dir / "src" / "d" / "f", dir / "src" / "d"}) {
        // Both a file and a folder carry the attribute; if the file system refuses either, the
        // test is skipped.
        if (::setxattr(item.c_str(), "user.origin", value.data(), value.size(), 0) != 0) {
            GTEST_SKIP() << "the temporary folder's file system has no user attributes";
        }
    }
    ::chmod((dir / "src" / "d" / "f").c_str(), 0444); // attributes go on before the mode
    const ProgramResult run = ditto({(dir / "src").string(), (dir / "dst").string()});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const fs::path& item : {dir / "dst" / "d" / "f", dir / "dst" / "d"}) {
        char buffer[128] = {};
        // A negative size, for an absent attribute, gives an empty string that fails the
        // comparison instead of a string built from -1. 128 bytes hold the value with room to
        // spare.
        const ssize_t size = ::getxattr(item.c_str(), "user.origin", buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, size > 0 ? static_cast<std::size_t>(size) : 0), value) << item;
    }
}
