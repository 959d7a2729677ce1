// xip stand-in: xar → pbzx (xz chunks) → cpio, expanded into the working folder.
#include "support/ProgramRun.h"
#include "support/SampleTree.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"
#include "support/XipBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>

namespace fs = std::filesystem;
using namespace loomia::test;

namespace {

// Runs the xip tool as `xip --expand <archive>` with cwd as its working directory, which is where
// the expanded tree lands; the result carries the exit status and the tool's output.
ProgramResult expand(const fs::path& archive, const fs::path& cwd) {
    return runProgram(systemToolPath("xip"), {"--expand", archive.string()}, {.cwd = cwd});
}

// File-type bits of a stat mode (directory, regular file, symbolic link), or-ed with permission
// bits to form each CpioItem's mode.
constexpr mode_t folderType = 0040000;
constexpr mode_t fileType = 0100000;
constexpr mode_t linkType = 0120000;

// An application-like tree: folders with their own modes (one read-only),
// an executable, data spanning several pbzx chunks (random data is stored,
// zeros are xz-compressed), a symbolic link, a hard-linked pair and an empty
// file.  newc writers put a hard link's data with its last name only.
std::vector<CpioItem> appItems(CpioFormat format) {
    // Only hard1's data depends on the format; every other entry is the same for odc and newc.
    const bool newc = format == CpioFormat::newc;
    // The root entry "." carries mode 0700, which the expansion test checks is not applied to the
    // working folder; Loose/deep/file has no "./" prefix and no entries for its folders.
    return {
        {".", folderType | 0700, "", 1500000000},
        {"./App", folderType | 0750, "", 1500000100},
        {"./App/Contents", folderType | 0755, "", 1500000200},
        {"./App/Contents/Info.plist", fileType | 0644, "<plist/>\n", 1500000300},
        {"./App/Contents/tool", fileType | 0755,
         std::string("\x7f"
                     "ELF\0\1",
                     6) +
             "code",
         1500000400},
        {"./App/big.bin", fileType | 0644, randomBytes(150000, 3), 1500000500},
        {"./App/zeros", fileType | 0600, std::string(200000, '\0'), 1500000600},
        {"./App/link", linkType | 0777, "Contents/tool", 1500000700},
        {"./App/hard1", fileType | 0644, newc ? "" : "shared", 1500000800, 777, 2},
        {"./App/hard2", fileType | 0644, "shared", 1500000800, 777, 2},
        {"./App/empty", fileType | 0644, "", 1500000900},
        {"./App/ro", folderType | 0555, "", 1500001000},
        {"./App/ro/file", fileType | 0444, "read only", 1500001100},
        {"Loose/deep/file", fileType | 0640, "no folder entries", 1500001200},
    };
}

// The same tree made directly on disk, for comparison.
void materialize(const std::vector<CpioItem>& items, const fs::path& root) {
    // Every created path except the root, with its item, so modes and times are set only once all
    // entries exist.
    std::vector<std::pair<fs::path, const CpioItem*>> made;
    for (const CpioItem& item : items) {
        // lexically_normal folds the "./" part, so root/./App becomes root/App.
        const fs::path path = (root / item.name).lexically_normal();
        // 0170000 masks the type bits, leaving out the permission bits 07777.
        const mode_t type = item.mode & 0170000;
        if (type == folderType) {
            fs::create_directories(path);
        } else if (type == linkType) {
            fs::create_symlink(item.data, path);
        } else {
            // hard1 is given its content directly, because its newc item carries none; the pair
            // becomes two separate files here, so their shared inode is checked on the expanded
            // tree alone.
            writeFile(path, item.name.ends_with("hard1") ? "shared" : item.data);
        }
        if (item.name != ".") {
            made.emplace_back(path, &item);
        }
    }
    std::reverse(made.begin(), made.end()); // children before their folders
    for (const auto& [path, item] : made) {
        // chmod follows a symbolic link and would change its target, so links keep the mode they
        // were created with.
        if ((item->mode & 0170000) != linkType) {
            ::chmod(path.c_str(), item->mode & 07777);
        }
        // The first time is the access time and the second the modification time, both set to the
        // item's whole seconds; AT_SYMLINK_NOFOLLOW stamps the link itself rather than
        // Contents/tool.
        const struct timespec times[2] = {{item->mtime, 0}, {item->mtime, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
}

// Counts only the direct entries of the folder, not those inside its subfolders.
std::size_t entriesIn(const fs::path& folderPath) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folderPath), fs::directory_iterator()));
}

} // namespace

TEST(Xip, ExpandsOdcAndNewcArchivesIntoTheWorkingFolder) {
    for (const CpioFormat format : {CpioFormat::odc, CpioFormat::newc}) {
        SCOPED_TRACE(format == CpioFormat::odc ? "odc" : "newc");
        TempDir dir;
        const std::vector<CpioItem> items = appItems(format);
        writeFile(dir / "App.xip", makeXip(items, format));
        // The working folder gets mode 0711, unlike the 0700 of the archive's "." entry, so any
        // change made by the expansion shows.
        fs::create_directory(dir / "out");
        ::chmod((dir / "out").c_str(), 0711);

        const ProgramResult run = expand(dir / "App.xip", dir / "out");
        ASSERT_EQ(run.status, 0) << run.output;
        // A successful expansion prints nothing.
        EXPECT_EQ(run.output, "");

        materialize(items, dir / "expected");
        TreeSnapshot expected = snapshotTree(dir / "expected");
        TreeSnapshot out = snapshotTree(dir / "out");
        // Folders without an entry of their own are made now, with the default mode.
        for (const std::string implicit : {"Loose", "Loose/deep"}) {
            ASSERT_EQ(out.at(implicit).type, 'd');
            expected.erase(implicit);
            out.erase(implicit);
        }
        EXPECT_EQ(treeDifferences(expected, out), "");
        // Both names must be one file on disk, not two copies of the same data.
        EXPECT_EQ(out.at("App/hard1").inode, out.at("App/hard2").inode);
        EXPECT_EQ(fs::status(dir / "out").permissions(), fs::perms(0711))
            << "the working folder keeps its mode";

        // The builder's cpio is what bsdtar reads too, and the engine lists XIP
        // archives with 7-Zip: the container is a real xar.
        writeFile(dir / "payload.cpio", makeCpio(items, format));
        const ProgramResult cpio =
            runProgram(findProgram("bsdtar"), {"-tf", (dir / "payload.cpio").string()});
        EXPECT_EQ(cpio.status, 0) << cpio.output;
        EXPECT_NE(cpio.output.find("./App/ro/file"), std::string::npos) << cpio.output;
        // "--" ends 7zz's switches so the path is read as an archive name; the listing must show
        // the Content member.
        const ProgramResult list = runProgram(findProgram("7zz"), {"l", "--", (dir / "App.xip").string()});
        EXPECT_EQ(list.status, 0) << list.output;
        EXPECT_NE(list.output.find("Content"), std::string::npos);
    }
}

// The same one-file cpio, wrapped in pbzx, goes into two Content members that differ in the two
// flags their case names describe.
TEST(Xip, ExpandsZlibEncodedAndUncheckedContentMembers) {
    const std::string cpio = makeCpio({{"./a.txt", fileType | 0644, "alpha", 1500000000}}, CpioFormat::odc);
    const std::vector<std::pair<std::string, XarMemberInput>> cases = {
        {"zlib-encoded, checksummed", {"Content", makePbzx(cpio), true, true}},
        {"stored, no checksum", {"Content", makePbzx(cpio), false, false}},
    };
    for (const auto& [name, member] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        writeFile(dir / "z.xip", makeXar({member}));
        // Expands into the temporary folder itself, so a.txt lands beside z.xip.
        const ProgramResult run = expand(dir / "z.xip", dir.path());
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(readFile(dir / "a.txt"), "alpha");
    }
}

TEST(Xip, DamagedArchivesFail) {
    const std::vector<CpioItem> items = appItems(CpioFormat::odc);
    const std::string good = makeXip(items);
    const std::string cpio = makeCpio(items, CpioFormat::odc);
    std::string flippedChunk = good;
    // Inside the xz data of the last chunk (the zeros), past all headers.
    flippedChunk[good.size() - 300] = static_cast<char>(flippedChunk[good.size() - 300] ^ 0x20);
    // Random data is kept in stored chunks, which only the member checksum covers.
    std::string flippedStored = good;
    // Looks for 32 bytes from the middle of big.bin's random data, made with the same arguments as
    // in appItems; they appear in the archive only if that stretch is stored verbatim.
    const std::size_t storedAt = good.find(randomBytes(150000, 3).substr(70000, 32));
    EXPECT_NE(storedAt, std::string::npos);
    flippedStored[storedAt] = static_cast<char>(flippedStored[storedAt] ^ 0x01);
    std::string flippedToc = good;
    // The same packed table-of-contents byte that the XarArchive test damages.
    flippedToc[40] = static_cast<char>(flippedToc[40] ^ 0xFF);
    // A stated table of contents of 200 MB: more than its packed bytes can hold.
    std::string hugeToc = good;
    // The eight bytes at offset 16 become the big-endian value 0x0C800000, which is 209,715,200
    // bytes, or 200 MiB.
    hugeToc.replace(16, 8, std::string("\0\0\0\0\x0C\x80\0\0", 8));

    struct Case {
        std::string name;
        std::string bytes;
        std::string reason; // part of the message, so each case fails where it should
    };
    // Truncated keeps the first half, so recorded offsets point past the end; cpio without trailer
    // drops the payload's last 90 bytes; bad octal field is the odc magic 070707 plus 70 nines, a
    // 76-byte odc header whose fields are not octal.
    const std::vector<Case> cases = {
        {"not xar", "PK\3\4 this is something else", "no xar header"},
        {"empty", "", "no xar header"},
        {"truncated", good.substr(0, good.size() / 2), "outside the archive"},
        {"damaged xz chunk", flippedChunk, "damaged xz chunk"},
        {"damaged stored chunk", flippedStored, "checksum mismatch"},
        {"damaged table of contents", flippedToc, "zlib"},
        {"table of contents larger than packed", hugeToc, "damaged xar header"},
        {"no Content member", makeXar({{"Metadata", "x", false}}), "no Content member"},
        {"Content is not pbzx", makeXar({{"Content", cpio, false}}), "not a pbzx stream"},
        {"payload is not cpio", makeXar({{"Content", makePbzx(std::string(5000, 'g')), false}}),
         "not a cpio"},
        {"cpio without trailer", makeXar({{"Content", makePbzx(cpio.substr(0, cpio.size() - 90)), false}}),
         "ends inside"},
        {"bad octal field", makeXar({{"Content", makePbzx("070707" + std::string(70, '9')), false}}),
         "damaged cpio header"},
    };
    // Every case must exit with status 1 and a non-empty message that contains the case's reason.
    for (const auto& [name, bytes, reason] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        writeFile(dir / "bad.xip", bytes);
        fs::create_directory(dir / "out");
        const ProgramResult run = expand(dir / "bad.xip", dir / "out");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output, "");
        EXPECT_NE(run.output.find(reason), std::string::npos) << run.output;
    }
}

TEST(Xip, UnsafeEntryNamesWriteNothingOutsideTheWorkingFolder) {
    // A second temporary folder, apart from each working folder: its path supplies the absolute
    // names and link targets, and it must stay empty.
    TempDir outside;
    const std::string elsewhere = outside.path().string();
    const std::string dots = "paths with \"..\"";
    const std::string absolute = "absolute paths";
    const std::string throughLink = "passes through a symbolic link";
    struct Case {
        std::string name;
        std::vector<CpioItem> items;
        std::string reason;
    };
    // In the link cases the first entry is a symbolic link leading out and the second entry's name
    // goes through it; in the hard-link case the pair's second name climbs out with "..".
    const std::vector<Case> cases = {
        {"parent folder", {{"../escape", fileType | 0644, "x"}}, dots},
        {"parent inside a path", {{"./a/../../escape", fileType | 0644, "x"}}, dots},
        {"absolute path", {{elsewhere + "/escape", fileType | 0644, "x"}}, absolute},
        {"through a link to the parent",
         {{"./up", linkType | 0777, ".."}, {"./up/escape", fileType | 0644, "x"}},
         throughLink},
        {"through an absolute link",
         {{"./far", linkType | 0777, elsewhere}, {"./far/escape", fileType | 0644, "x"}},
         throughLink},
        {"folder through a link",
         {{"./far", linkType | 0777, elsewhere}, {"./far/sub", folderType | 0755, ""}},
         throughLink},
        {"link through a link",
         {{"./far", linkType | 0777, elsewhere}, {"./far/l", linkType | 0777, "/etc/passwd"}},
         throughLink},
        {"hard link out",
         {{"./h", fileType | 0644, "", 1500000000, 9, 2}, {"../h2", fileType | 0644, "x", 1500000000, 9, 2}},
         dots},
    };
    for (const auto& [name, items, reason] : cases) {
        SCOPED_TRACE(name);
        for (const CpioFormat format : {CpioFormat::odc, CpioFormat::newc}) {
            TempDir dir;
            writeFile(dir / "evil.xip", makeXip(items, format));
            fs::create_directory(dir / "inner");
            const ProgramResult run = expand(dir / "evil.xip", dir / "inner");
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_NE(run.output, "");
            EXPECT_NE(run.output.find(reason), std::string::npos) << run.output;
            // The parent folder holds only evil.xip and inner, so nothing was written beside the
            // working folder; what lies inside inner is not checked here.
            EXPECT_EQ(entriesIn(dir.path()), 2u) << "only the archive and the working folder";
            EXPECT_EQ(entriesIn(outside.path()), 0u);
        }
    }
}

// Two runs of the same archive: one into a folder whose App already holds an extra file, and one
// into a folder whose App/Contents/Info.plist already exists.
TEST(Xip, MergesIntoExistingFoldersButNeverOverwritesFiles) {
    TempDir dir;
    writeFile(dir / "App.xip", makeXip(appItems(CpioFormat::odc)));
    writeFile(dir / "merge" / "App" / "mine.txt", "mine");
    const ProgramResult merged = expand(dir / "App.xip", dir / "merge");
    ASSERT_EQ(merged.status, 0) << merged.output;
    // The existing file is left as it was, and the archive's files are added beside it.
    EXPECT_EQ(readFile(dir / "merge" / "App" / "mine.txt"), "mine");
    EXPECT_EQ(readFile(dir / "merge" / "App" / "Contents" / "Info.plist"), "<plist/>\n");

    writeFile(dir / "clash" / "App" / "Contents" / "Info.plist", "mine");
    const ProgramResult clash = expand(dir / "App.xip", dir / "clash");
    // The existing file makes the run fail with status 1 and name the file in its message, and the
    // file keeps its content.
    EXPECT_EQ(clash.status, 1);
    EXPECT_NE(clash.output.find("Info.plist"), std::string::npos) << clash.output;
    EXPECT_EQ(readFile(dir / "clash" / "App" / "Contents" / "Info.plist"), "mine");
}

TEST(Xip, RejectsOtherCommandLines) {
    TempDir dir;
    writeFile(dir / "a.xip", makeXip({{"./a", fileType | 0644, "a"}}));
    const std::string archive = (dir / "a.xip").string();
    // Command lines other than `--expand <archive>`: none, a missing archive, a missing option, a
    // short option, an extra argument, another option and an empty path.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--expand"},
        {archive},
        {"-x", archive},
        {"--expand", archive, "extra"},
        {"--sign", archive},
        {"--expand", ""},
    };
    for (const auto& arguments : cases) {
        const ProgramResult run = runProgram(systemToolPath("xip"), arguments, {.cwd = dir.path()});
        EXPECT_EQ(run.status, 2) << testing::PrintToString(arguments);
        EXPECT_NE(run.output.find("usage"), std::string::npos);
    }
    // No case expanded the archive, whose single entry ./a would have appeared in the working
    // folder.
    EXPECT_FALSE(fs::exists(dir / "a"));
}
