// hdiutil stand-in: ISO and UDIF images made with xorriso and our UDIF writer,
// read back with the Debian tools, and attach by unpacking.
#include "engine/process/ChildProcess.h"
#include "support/FakeTool.h"
#include "support/ProgramRun.h"
#include "support/SampleTree.h"
#include "support/TempDir.h"
#include "support/TreeSnapshot.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <random>

namespace fs = std::filesystem;
using namespace loomia::test;

namespace {

// Runs the hdiutil found by systemToolPath; tests read its exit status and its captured output,
// and several require that output to be empty on success.
ProgramResult hdiutil(const std::vector<std::string>& arguments) {
    return runProgram(systemToolPath("hdiutil"), arguments);
}

// SetUp asserts that findProgram finds 7zz, so within the fixture this never runs an empty path.
ProgramResult sevenZip(const std::vector<std::string>& arguments) {
    return runProgram(findProgram("7zz"), arguments);
}

// A tree that spans several 1 MiB chunks, both compressible and not, with
// modes, times and symbolic links a volume must keep.
fs::path makeImageTree(const fs::path& src) {
    writeFile(src / "readme.txt", "Loomia disk image\n");
    // 3 << 20 is 3 MiB. Together with the 2 MiB of zeros below, the tree holds more than the 5 MiB
    // that the UDIF layout test expects to see in the sector count.
    writeFile(src / "noise.bin", randomBytes(3 << 20, 7));
    // 2 << 20 zero bytes compress to almost nothing, which is how the image can stay under the 4
    // MiB that the layout test asserts.
    writeFile(src / "Docs" / "zeros.dat", std::string(2 << 20, '\0'));
    writeFile(src / "Docs" / "Deep" / "Straße.txt", "umlaut name\n");
    // A 100-character name is longer than Joliet's 64, so 7-Zip shows it cut to 64 'n's. Rock
    // Ridge readers such as bsdtar and attach must keep it whole.
    writeFile(src / "Docs" / std::string(100, 'n'), "a long name\n");
    writeFile(src / "run.sh", "#!/bin/sh\n");
    // A relative link that only Rock Ridge readers restore; filesOnly drops it before comparing
    // against 7-Zip's output.
    fs::create_symlink("readme.txt", src / "link");
    ::chmod((src / "run.sh").c_str(), 0755);
    ::chmod((src / "Docs" / "Deep").c_str(), 0750);
    // Each entry gets its own whole-second time, 60 seconds after the one before: the first is
    // 1600000000, the second 1600000060, and so on. AT_SYMLINK_NOFOLLOW stamps the link itself,
    // not readme.txt.
    std::int64_t second = 1600000000;
    for (const auto& item : fs::recursive_directory_iterator(src)) {
        // Access and modification times are equal and carry no nanoseconds, so times read back
        // from the volume can compare exactly.
        const struct timespec times[2] = {{second, 0}, {second, 0}};
        ::utimensat(AT_FDCWD, item.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
        second += 60;
    }
    return src;
}

// Files only: 7-Zip reads the Joliet names, which carry no modes or links.
TreeSnapshot filesOnly(const TreeSnapshot& tree) {
    TreeSnapshot files;
    for (const auto& [path, item] : tree) {
        // Keeps only entries of type 'f', dropping folders and links, which a Joliet-only reader
        // cannot reproduce.
        if (item.type == 'f') {
            files[path] = item;
        }
    }
    return files;
}

// Compares contents alone, with permissions and times switched off, because 7-Zip extracts from
// Joliet names that carry neither.
TreeComparison contentsOnly() {
    TreeComparison comparison;
    comparison.permissions = false;
    comparison.times = false;
    return comparison;
}

// Folds size bytes starting at offset into an unsigned big-endian number; the bytes 00 00 02 00
// with size 4 give 512. The caller must keep offset + size inside bytes, and size at most 8.
std::uint64_t bigEndian(const std::string& bytes, std::size_t offset, int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return value;
}

// The primary volume descriptor's volume identifier, without its padding.
std::string isoVolumeName(const fs::path& iso) {
    const std::string bytes = readFile(iso);
    // ISO 9660 sectors are 2048 bytes and the primary descriptor sits at sector 16, so it starts
    // at 32768. Its 32-byte volume identifier starts 40 bytes in. substr throws std::out_of_range
    // if the file is shorter than that.
    std::string name = bytes.substr(16 * 2048 + 40, 32);
    // For "Loomia" followed by 26 spaces, the last non-space is at index 5, so 6 characters are
    // kept. A name made only of spaces gives npos + 1, which wraps to 0 and yields "".
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

// Starts hdiutil, waits until its helper has begun (the helper touches
// marker), sends SIGTERM to hdiutil alone and returns how it ended.
ProgramResult terminateWhenStarted(const fs::path& hdiutilPath, const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& environment, const fs::path& marker) {
    loomia::SpawnOptions options;
    options.environment = environment;
    // The child is spawned directly rather than through runProgram so that its pid is known while
    // it is still running.
    loomia::ChildProcess child(hdiutilPath, arguments, options);
    // EXPECT rather than ASSERT, so the signal is still sent and the child is still reaped when
    // the marker never appears.
    EXPECT_TRUE(waitUntil([&] { return fs::exists(marker); })) << "the helper never started";
    ::kill(child.pid(), SIGTERM);
    return finishProgram(child);
}

// A helper that leaves a partial result where hdiutil told it to write
// (the value of -o or the folder of -o<folder>), then waits to be terminated.
std::string slowHelperBody(const fs::path& marker) {
    // The shell loop remembers the previous argument. The value after a bare -o becomes the
    // output, and an argument such as "-o/x/y" makes the output /x/y/0.iso; a bare "-o" does not
    // match -o?* because ? needs a character. exec makes sleep the helper process itself. The
    // marker path is single-quoted, so it must not contain a quote.
    return "out=''; previous=''\n"
           "for a in \"$@\"; do\n"
           "  if [ \"$previous\" = -o ]; then out=\"$a\"; fi\n"
           "  case \"$a\" in -o?*) out=\"${a#-o}/0.iso\";; esac\n"
           "  previous=\"$a\"\n"
           "done\n"
           "echo partial > \"$out\"\n"
           "touch '" +
           marker.string() +
           "'\n"
           "exec sleep 30\n";
}

class Hdiutil : public testing::Test {
protected:
    // The sample tree lives in a folder named "Dateien", which becomes the ISO volume name when
    // makehybrid is given no volume name.
    void SetUp() override {
        ASSERT_FALSE(findProgram("7zz").empty());
        ASSERT_FALSE(findProgram("bsdtar").empty());
        source = makeImageTree(dir / "Dateien");
    }

    // The checks are EXPECT, so the path comes back even when create failed; callers then fail
    // while reading it.
    fs::path createDmg() {
        const fs::path image = dir / "out.dmg";
        const ProgramResult run = hdiutil({"create", "-srcfolder", source.string(), "-format", "UDZO",
                                           "-volname", "Loomia", image.string()});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "") << "the engine's log gets no tool chatter";
        return image;
    }

    // No -volname is passed, so the volume name comes from the source folder's name.
    fs::path createIso() {
        const fs::path image = dir / "out.iso";
        const ProgramResult run =
            hdiutil({"makehybrid", "-iso", "-joliet", "-o", image.string(), source.string()});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        return image;
    }

    TempDir dir;
    fs::path source;
};

} // namespace

TEST_F(Hdiutil, CreateMakesAUdifImageThat7ZipListsTestsAndExtracts) {
    const fs::path image = createDmg();
    const ProgramResult list = sevenZip({"l", "--", image.string()});
    ASSERT_EQ(list.status, 0) << list.output;
    // Every regular file must appear in the listing, at least as its first 64 characters.
    for (const auto& [path, item] : filesOnly(snapshotTree(source))) {
        // Joliet keeps 64 characters of a name.
        EXPECT_NE(list.output.find(path.substr(0, 64)), std::string::npos) << path;
    }
    // "t" makes 7-Zip decompress and check every chunk, not just read the headers.
    const ProgramResult test = sevenZip({"t", "--", image.string()});
    EXPECT_EQ(test.status, 0) << test.output;

    // 7-Zip takes its output folder joined to -o, with no space between them.
    const ProgramResult extract = sevenZip({"x", "-y", "-o" + (dir / "x").string(), "--", image.string()});
    ASSERT_EQ(extract.status, 0) << extract.output;
    TreeSnapshot expected = filesOnly(snapshotTree(source));
    // The 100-character name comes out as 64 'n's, so each side drops its version before the
    // remaining files are compared.
    expected.erase("Docs/" + std::string(100, 'n'));
    TreeSnapshot extracted = filesOnly(snapshotTree(dir / "x"));
    extracted.erase("Docs/" + std::string(64, 'n'));
    EXPECT_EQ(treeDifferences(expected, extracted, contentsOnly()), "");
}

TEST_F(Hdiutil, CreateWritesTheUdifLayoutAndTheVolumeName) {
    const fs::path image = createDmg();
    const std::string bytes = readFile(image);
    ASSERT_GT(bytes.size(), 512u);
    // The UDIF trailer, starting with "koly", is the last 512 bytes of the file. The offsets read
    // below are fields inside that trailer.
    const std::size_t koly = bytes.size() - 512;
    EXPECT_EQ(bytes.substr(koly, 4), "koly");
    EXPECT_EQ(bigEndian(bytes, koly + 4, 4), 4u);   // version
    EXPECT_EQ(bigEndian(bytes, koly + 8, 4), 512u); // header size
    const std::uint64_t dataLength = bigEndian(bytes, koly + 32, 8);
    const std::uint64_t xmlOffset = bigEndian(bytes, koly + 216, 8);
    const std::uint64_t xmlLength = bigEndian(bytes, koly + 224, 8);
    // The layout is data fork, then property list, then trailer: the XML starts where the data
    // fork ends and ends where the trailer begins.
    EXPECT_EQ(xmlOffset, dataLength);
    EXPECT_EQ(xmlOffset + xmlLength, koly);
    const std::string xml = bytes.substr(xmlOffset, xmlLength);
    EXPECT_TRUE(xml.starts_with("<?xml"));
    EXPECT_NE(xml.find("<key>blkx</key>"), std::string::npos);
    EXPECT_EQ(bigEndian(bytes, koly + 488, 4), 1u); // image variant
    // Several chunks: the 5 MiB of files cannot fit in one.
    EXPECT_GT(bigEndian(bytes, koly + 492, 8) * 512, 5u << 20);
    EXPECT_LT(bytes.size(), 4u << 20) << "the zeros were compressed";

    // The partition is the ISO volume, named by -volname.
    ASSERT_EQ(sevenZip({"x", "-tdmg", "-y", "-o" + (dir / "raw").string(), "--", image.string()}).status, 0);
    ASSERT_TRUE(fs::exists(dir / "raw" / "0.iso"));
    EXPECT_EQ(isoVolumeName(dir / "raw" / "0.iso"), "Loomia");
    // The partition is exactly as large as the sector count times 512.
    EXPECT_EQ(fs::file_size(dir / "raw" / "0.iso"), bigEndian(bytes, koly + 492, 8) * 512);
}

TEST_F(Hdiutil, MakeHybridWritesAnIsoWithJolietAndRockRidge) {
    const fs::path image = createIso();
    EXPECT_EQ(isoVolumeName(image), "Dateien") << "the folder's name is the volume name";

    // bsdtar reads the Rock Ridge entries, so names, modes, file times and links must all match;
    // only folder times are excused.
    fs::create_directory(dir / "b");
    const ProgramResult bsdtar =
        runProgram(findProgram("bsdtar"), {"-x", "-f", image.string(), "-C", (dir / "b").string()});
    ASSERT_EQ(bsdtar.status, 0) << bsdtar.output;
    TreeComparison noFolderTimes;
    noFolderTimes.folderTimes = false;
    EXPECT_EQ(treeDifferences(snapshotTree(source), snapshotTree(dir / "b"), noFolderTimes), "");

    // 7-Zip reads the Joliet side instead; the incompressible 3 MiB file must come back byte for
    // byte.
    const ProgramResult extract = sevenZip({"x", "-y", "-o" + (dir / "x").string(), "--", image.string()});
    ASSERT_EQ(extract.status, 0) << extract.output;
    EXPECT_EQ(readFile(dir / "x" / "noise.bin"), readFile(source / "noise.bin"));

    // ISO 9660 volume names hold 32 bytes: a longer folder name is cut, not refused.
    const fs::path longFolder = dir / (std::string(30, 'L') + "äöü");
    writeFile(longFolder / "f", "f");
    const ProgramResult longName =
        hdiutil({"makehybrid", "-iso", "-joliet", "-o", (dir / "long.iso").string(), longFolder.string()});
    ASSERT_EQ(longName.status, 0) << longName.output;
    EXPECT_EQ(isoVolumeName(dir / "long.iso"), std::string(30, 'L') + "ä");
}

TEST_F(Hdiutil, CreateAndMakeHybridNeverOverwriteAndLeaveNothingOnFailure) {
    writeFile(dir / "exists.dmg", "mine");
    writeFile(dir / "plain-file", "not a folder");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        // An empty path means the case checks no file; those cases either target a file that
        // already exists or name no output.
        fs::path mustNotExist;
    };
    const std::string src = source.string();
    // Status 1 is for runs whose arguments parse but that cannot succeed: an existing output, a
    // source that is a plain file, or a missing source. Status 2 is for rejected command lines:
    // format UDBZ, -ov, no -srcfolder, no output, no -joliet, -hfs, or no -o.
    const std::vector<Case> cases = {
        {{"create", "-srcfolder", src, "-format", "UDZO", "-volname", "V", (dir / "exists.dmg").string()},
         1,
         {}},
        {{"makehybrid", "-iso", "-joliet", "-o", (dir / "exists.dmg").string(), src}, 1, {}},
        {{"create", "-srcfolder", (dir / "plain-file").string(), (dir / "a.dmg").string()}, 1, dir / "a.dmg"},
        {{"makehybrid", "-iso", "-joliet", "-o", (dir / "b.iso").string(), (dir / "none").string()},
         1,
         dir / "b.iso"},
        {{"create", "-srcfolder", src, "-format", "UDBZ", (dir / "c.dmg").string()}, 2, dir / "c.dmg"},
        {{"create", "-srcfolder", src, "-ov", (dir / "c.dmg").string()}, 2, dir / "c.dmg"},
        {{"create", "-format", "UDZO", (dir / "c.dmg").string()}, 2, dir / "c.dmg"},
        {{"create", "-srcfolder", src}, 2, {}},
        {{"makehybrid", "-iso", "-o", (dir / "d.iso").string(), src}, 2, dir / "d.iso"},
        {{"makehybrid", "-iso", "-joliet", "-hfs", "-o", (dir / "d.iso").string(), src}, 2, dir / "d.iso"},
        {{"makehybrid", "-iso", "-joliet", (dir / "d.iso").string(), src}, 2, dir / "d.iso"},
    };
    // c.dmg and d.iso are reused across cases, so a case that leaves one behind also fails every
    // later check on it.
    for (const Case& c : cases) {
        const ProgramResult run = hdiutil(c.arguments);
        EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.arguments) << run.output;
        // Every refusal must say something, unlike the silent successes.
        EXPECT_NE(run.output, "");
        if (!c.mustNotExist.empty()) {
            EXPECT_FALSE(fs::exists(c.mustNotExist)) << c.mustNotExist;
        }
    }
    // The two cases aimed at exists.dmg must leave its contents untouched.
    EXPECT_EQ(readFile(dir / "exists.dmg"), "mine");
}

TEST_F(Hdiutil, AttachUnpacksTheVolumeAndDetachEndsCleanly) {
    for (const fs::path& image : {createDmg(), createIso()}) {
        SCOPED_TRACE(image.filename().string());
        // A fresh folder per image, so the entry count below sees only this round's leftovers.
        const TempDir work;
        const fs::path mountPoint = work / "Abbild";
        fs::create_directory(mountPoint);
        const ProgramResult attach = hdiutil({"attach", "-readonly", "-nobrowse", "-noautoopen",
                                              "-mountpoint", mountPoint.string(), image.string()});
        ASSERT_EQ(attach.status, 0) << attach.output;
        TreeComparison noFolderTimes;
        noFolderTimes.folderTimes = false;
        EXPECT_EQ(treeDifferences(snapshotTree(source), snapshotTree(mountPoint), noFolderTimes), "");

        const ProgramResult detach = hdiutil({"detach", mountPoint.string()});
        EXPECT_EQ(detach.status, 0) << detach.output;
        // After detach the work folder holds exactly one entry, the mount point; any scratch
        // output beside it would raise the count.
        EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1)
            << "nothing beside the mount point";
    }
}

TEST_F(Hdiutil, AttachOfADamagedImageFailsAndLeavesTheMountPointEmpty) {
    const std::string good = readFile(createDmg());
    std::string flipped = good;
    // In the middle of the data fork, inside a chunk's data: a flip in a zlib
    // trailer would leave the data intact, and 7-Zip rightly reads it.
    const std::size_t middle = bigEndian(good, good.size() - 512 + 32, 8) / 2;
    // XOR with 0x55 flips four bits of that one byte.
    flipped[middle] = static_cast<char>(flipped[middle] ^ 0x55);
    std::string badXml = good;
    const std::size_t xmlStart = good.find("<?xml");
    // Overwrites 200 bytes starting 100 bytes into the property list with 'X's. The image must
    // contain "<?xml", or replace throws std::out_of_range.
    badXml.replace(xmlStart + 100, 200, std::string(200, 'X'));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"flipped data", flipped},
        {"broken property list", badXml},
        {"no image at all", "just text, no disk image\n"},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const TempDir work;
        // Every case overwrites the same damaged.dmg with its own bytes.
        writeFile(dir / "damaged.dmg", bytes);
        const fs::path mountPoint = work / "Abbild";
        fs::create_directory(mountPoint);
        const ProgramResult attach =
            hdiutil({"attach", "-readonly", "-nobrowse", "-noautoopen", "-mountpoint", mountPoint.string(),
                     (dir / "damaged.dmg").string()});
        EXPECT_NE(attach.status, 0);
        EXPECT_NE(attach.output, "");
        // A failed attach must leave nothing in the mount point, not even a partial unpack.
        EXPECT_TRUE(fs::is_empty(mountPoint));
        EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1);
    }
}

TEST_F(Hdiutil, AttachAndDetachRejectBadCommandLines) {
    const fs::path image = createIso();
    const fs::path full = dir / "full";
    writeFile(full / "mine.txt", "mine");
    fs::create_directory(dir / "M");
    const std::string m = (dir / "M").string();
    struct Case {
        std::vector<std::string> arguments;
        int status;
    };
    // Status 1 covers a mount point that is not empty, a missing mount point, a missing image and
    // a missing detach target. Status 2 covers a missing -mountpoint or image, -shadow, two
    // images, a repeated -readonly, -force, detach with nothing to detach, the unknown verb
    // convert and no arguments at all.
    const std::vector<Case> cases = {
        {{"attach", "-mountpoint", full.string(), image.string()}, 1}, // not empty
        {{"attach", "-mountpoint", (dir / "missing").string(), image.string()}, 1},
        {{"attach", "-mountpoint", m, (dir / "missing.dmg").string()}, 1},
        {{"attach", image.string()}, 2},
        {{"attach", "-mountpoint", m}, 2},
        {{"attach", "-mountpoint", m, "-shadow", image.string()}, 2},
        {{"attach", "-mountpoint", m, image.string(), image.string()}, 2},
        {{"attach", "-readonly", "-readonly", "-mountpoint", m, image.string()}, 2},
        {{"detach", (dir / "missing").string()}, 1},
        {{"detach", "-force", m}, 2},
        {{"detach"}, 2},
        {{"convert", image.string()}, 2},
        {{}, 2},
    };
    for (const Case& c : cases) {
        const ProgramResult run = hdiutil(c.arguments);
        EXPECT_EQ(run.status, c.status) << testing::PrintToString(c.arguments) << run.output;
        EXPECT_NE(run.output, "");
    }
    // The refused attach on the full folder must neither change nor add files there.
    EXPECT_EQ(readFile(full / "mine.txt"), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(full), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_empty(dir / "M"));
}

TEST_F(Hdiutil, TerminationLeavesNoScratchNoImageAndAnEmptyMountPoint) {
    const fs::path image = createDmg();
    // A resource folder of our own: hdiutil finds its 7zz beside itself.
    const fs::path resources = dir / "res";
    makeResourceFolders(resources);
    const fs::path ownHdiutil = resources / "Tools/system/hdiutil";
    // Through the link, hdiutil runs from inside res, so looking beside itself leads it to the
    // fake 7zz under Tools/shared.
    fs::create_symlink(systemToolPath("hdiutil"), ownHdiutil);
    FakeTool sevenZipFake(resources / "Tools/shared/7zz", slowHelperBody(dir / "7zz-started"));
    // The fake xorriso goes into dir/bin, which the environment below puts first on PATH.
    FakeTool xorrisoFake(dir / "bin" / "xorriso", slowHelperBody(dir / "xorriso-started"));
    fs::create_directory(dir / "tmp");
    // TMPDIR points at dir/tmp so the test can check that scratch space is emptied. The
    // environment holds only these two entries.
    const std::vector<std::string> environment = {"PATH=" + (dir / "bin").string() + ":/usr/bin:/bin",
                                                  "TMPDIR=" + (dir / "tmp").string()};

    // create waits for the xorriso marker, so SIGTERM arrives while the helper has already written
    // its partial output.
    const ProgramResult create = terminateWhenStarted(
        ownHdiutil, {"create", "-srcfolder", source.string(), "-volname", "V", (dir / "new.dmg").string()},
        environment, dir / "xorriso-started");
    EXPECT_EQ(create.status, 1) << create.output;
    EXPECT_FALSE(fs::exists(dir / "new.dmg"));
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the scratch folder is gone";

    fs::create_directory(dir / "M");
    const ProgramResult attach =
        terminateWhenStarted(ownHdiutil, {"attach", "-mountpoint", (dir / "M").string(), image.string()},
                             environment, dir / "7zz-started");
    EXPECT_EQ(attach.status, 1) << attach.output;
    // The fake recorded exactly one call, and element 1 of that call is -tdmg.
    ASSERT_EQ(sevenZipFake.calls().size(), 1u);
    EXPECT_EQ(sevenZipFake.calls()[0][1], "-tdmg");
    EXPECT_TRUE(fs::is_empty(dir / "M"));
}
