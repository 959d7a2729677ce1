// aa on folders and Apple Archives the tests make: round trips in every
// container form, the listings the engine reads, refusals of damaged,
// hostile and LZFSE-compressed archives.
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <set>

namespace loomia::test {
namespace {

// The aa tool under test, inside the test resources folder whose path is fixed at build time.
const std::filesystem::path aa = std::filesystem::path(LOOMIA_TEST_RESOURCES) / "Tools/system/aa";

// Everything that should survive a round trip, per relative path.
std::map<std::string, std::string> describeTree(const std::filesystem::path& root) {
    // Every entry keeps its full st_mode; files add mtime to the nanosecond and contents, folders
    // only whole seconds, links only the target, so link times and folder nanoseconds need not
    // survive a round trip.
    std::map<std::string, std::string> tree;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
        struct stat info {};
        EXPECT_EQ(::lstat(item.path().c_str(), &info), 0);
        std::string text = "mode " + std::to_string(info.st_mode) + " ";
        if (S_ISREG(info.st_mode)) {
            text += "mtime " + std::to_string(info.st_mtim.tv_sec) + "." +
                    std::to_string(info.st_mtim.tv_nsec) + " data " + readFile(item.path());
        } else if (S_ISLNK(info.st_mode)) {
            text += "link " + std::filesystem::read_symlink(item.path()).string();
        } else {
            text += "mtime " + std::to_string(info.st_mtim.tv_sec);
        }
        tree[std::filesystem::relative(item.path(), root).string()] = text;
    }
    return tree;
}

void setTime(const std::filesystem::path& path, time_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    // AT_SYMLINK_NOFOLLOW sets a link's own times rather than its target's; the ASSERT only
    // returns from this helper, not from the calling test.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A small tree with what archives must carry: nested and empty folders, an
// empty file, a link, a name outside ASCII, modes and exact times.
std::filesystem::path makeTree(const TempDir& dir) {
    const auto root = dir / "Dateien";
    writeFile(root / "a.txt", "alpha\n");
    writeFile(root / "sub/b.bin", std::string(20000, 'b') + "tail");
    writeFile(root / "sub/empty.txt", "");
    writeFile(root / "\xC3\xA4rger.txt", "umlaut");
    std::filesystem::create_directories(root / "sub/none");
    std::filesystem::create_symlink("../a.txt", root / "sub/link");
    // 0640 is 416 in decimal, the MOD value the JSON listing test expects for a.txt.
    std::filesystem::permissions(root / "a.txt", std::filesystem::perms(0640));
    std::filesystem::permissions(root / "sub/none", std::filesystem::perms(0750));
    setTime(root / "a.txt", 1577934245, 123456789);
    setTime(root / "sub/b.bin", 1000000000, 0);
    // Folder times are set after everything inside them exists, since creating an entry in a
    // folder changes its modification time.
    setTime(root / "sub/none", 1200000000, 0);
    setTime(root / "sub", 1300000000, 0);
    return root;
}

TEST(AaTool, RoundTripKeepsTheTreeInEveryContainerForm) {
    // Each algorithm gets a fresh folder and tree, so one run's files cannot satisfy the next.
    for (const char* algorithm : {"lzma", "zlib", "raw"}) {
        SCOPED_TRACE(algorithm);
        TempDir dir;
        const auto root = makeTree(dir);
        ProgramResult result =
            runProgram(aa, {"archive", "-d", root.string(), "-o", (dir / "x.aar").string(), "-a", algorithm});
        ASSERT_EQ(result.status, 0) << result.output;
        // Packing must print nothing on success.
        EXPECT_EQ(result.output, "");
        result = runProgram(aa, {"extract", "-i", (dir / "x.aar").string(), "-d", (dir / "out").string()});
        ASSERT_EQ(result.status, 0) << result.output;
        // The extracted tree must match the source in mode, file times, contents and link targets.
        EXPECT_EQ(describeTree(dir / "out"), describeTree(root));
    }
}

// The fourth letter 'x' is the one the decoding script below maps to lzma.
TEST(AaTool, WritesTheLzmaBlockContainerByDefault) {
    TempDir dir;
    const auto root = makeTree(dir);
    ASSERT_EQ(runProgram(aa, {"archive", "-d", root.string(), "-o", (dir / "x.aar").string()}).status, 0);
    const std::string archive = readFile(dir / "x.aar");
    // "pbzx", then the block size 4 MiB as a big-endian 64-bit number.
    EXPECT_EQ(archive.substr(0, 12), std::string("pbzx\0\0\0\0\0\x40\0\0", 12));
}

// The container is decoded by Python's own lzma and zlib modules, so the
// block layout is checked by something other than the code that wrote it.
TEST(AaTool, BlockContainersDecodeWithIndependentDecoders) {
    TempDir dir;
    const auto root = makeTree(dir);
    ASSERT_EQ(runProgram(aa, {"archive", "-d", root.string(), "-o", (dir / "raw.aar").string(), "-a", "raw"})
                  .status,
              0);
    // The script takes the codec from the fourth byte, skips the 12-byte header, reads each
    // block's raw and stored sizes as two big-endian 64-bit numbers, keeps a block with equal
    // sizes as it is, and prints the block count followed by whether the decoded payload equals
    // the raw archive file.
    const std::string script =
        "import lzma, struct, sys, zlib\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "decode = {b'x': lzma.decompress, b'z': zlib.decompress}[data[3:4]]\n"
        "assert data[:3] == b'pbz'\n"
        "pos, out, blocks = 12, b'', 0\n"
        "while pos < len(data):\n"
        "    raw, stored = struct.unpack('>QQ', data[pos:pos + 16])\n"
        "    block = data[pos + 16:pos + 16 + stored]\n"
        "    pos += 16 + stored\n"
        "    out += block if raw == stored else decode(block)\n"
        "    blocks += 1\n"
        "sys.stdout.write('%d ' % blocks)\n"
        "sys.stdout.write('same' if out == open(sys.argv[2], 'rb').read() else 'differs')\n";
    for (const char* algorithm : {"lzma", "zlib"}) {
        SCOPED_TRACE(algorithm);
        // Each codec writes its own archive next to the raw one, which serves as the expected
        // payload.
        const auto archive = dir / (std::string(algorithm) + ".aar");
        // 4 KiB blocks: the tree's records span several of them.
        ASSERT_EQ(runProgram(aa, {"archive", "-d", root.string(), "-o", archive.string(), "-a", algorithm,
                                  "-b", "4k"})
                      .status,
                  0);
        const ProgramResult check =
            runProgram("/usr/bin/python3", {"-c", script, archive.string(), (dir / "raw.aar").string()});
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_TRUE(check.output.ends_with(" same")) << check.output;
        // std::stoi reads only the leading block count; more than 3 blocks shows the payload
        // really was split.
        EXPECT_GT(std::stoi(check.output), 3) << check.output;
        const ProgramResult extracted = runProgram(aa, {"extract", "-i", archive.string(), "-d",
                                                        (dir / ("out-" + std::string(algorithm))).string()});
        ASSERT_EQ(extracted.status, 0) << extracted.output;
        EXPECT_EQ(describeTree(dir / ("out-" + std::string(algorithm))), describeTree(root));
    }
}

TEST(AaTool, ListingsGiveTheFieldsTheEngineReads) {
    TempDir dir;
    const auto root = makeTree(dir);
    ASSERT_EQ(runProgram(aa, {"archive", "-d", root.string(), "-o", (dir / "x.aar").string()}).status, 0);

    ProgramResult result = runProgram(aa, {"list", "-i", (dir / "x.aar").string()});
    ASSERT_EQ(result.status, 0) << result.output;
    // The plain listing omits the root folder and follows the names' byte order, with the UTF-8
    // name after every ASCII one.
    EXPECT_EQ(result.output, "a.txt\nsub\nsub/b.bin\nsub/empty.txt\nsub/link\nsub/none\n\xC3\xA4rger.txt\n");

    result = runProgram(aa, {"list", "-list-format", "json", "-i", (dir / "x.aar").string()});
    ASSERT_EQ(result.status, 0) << result.output;
    const std::string& json = result.output;
    // The JSON listing opens with the root folder as a D entry with an empty path.
    EXPECT_TRUE(json.starts_with("[\n{\"TYP\":\"D\",\"PAT\":\"\",")) << json;
    EXPECT_TRUE(json.ends_with("}\n]\n")) << json;
    for (const std::string& expected : {
             // Fragments rather than whole records: 416 is 0640, 6 is the length of "alpha\n",
             // 20004 is 20000 b's plus "tail", and the times are those makeTree set.
             std::string("{\"TYP\":\"F\",\"PAT\":\"a.txt\","),
             std::string("\"MOD\":416,\"MTM\":1577934245,\"DAT\":6}"),
             std::string("{\"TYP\":\"D\",\"PAT\":\"sub\","),
             std::string("\"MTM\":1300000000}"),
             std::string("\"MTM\":1000000000,\"DAT\":20004}"),
             std::string("{\"TYP\":\"L\",\"PAT\":\"sub/link\",\"LNK\":\"../a.txt\","),
             std::string("{\"TYP\":\"D\",\"PAT\":\"sub/none\","),
             std::string("\"PAT\":\"\xC3\xA4rger.txt\""),
         }) {
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
    }
}

// Hand-made raw archives, for what a well-behaved writer never produces.
std::string u16(std::size_t value) {
    // Little-endian 16-bit: 0x1234 gives bytes 34 12; u32 joins the low and high halves the same
    // way.
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}
std::string u32(std::size_t value) {
    return u16(value & 0xFFFF) + u16(value >> 16);
}
// Field keys are three letters and a type letter: TYP1 holds one byte, PATP and LNKP a 16-bit
// length then text, DATB a 32-bit size of data that follows the header.
std::string typ(char type) {
    return std::string("TYP1") + type;
}
std::string pat(const std::string& path) {
    return "PATP" + u16(path.size()) + path;
}
std::string lnk(const std::string& text) {
    return "LNKP" + u16(text.size()) + text;
}
std::string dat(std::size_t size) {
    return "DATB" + u32(size);
}
std::string entry(const std::string& fields) {
    // The 16-bit header size counts the magic and itself: entry(typ('D') + pat("")) has 5 + 6
    // bytes of fields and declares 17.
    return "AA01" + u16(6 + fields.size()) + fields;
}
std::string container(char letter, const std::string& raw, const std::string& stored) {
    auto be64 = [](std::uint64_t v) {
        std::string out;
        for (int shift = 56; shift >= 0; shift -= 8) {
            out += static_cast<char>((v >> shift) & 0xFF);
        }
        return out;
    };
    // A one-block container: the 4 MiB block size, then the block's raw and stored sizes, all
    // big-endian, and the stored bytes.
    return std::string("pbz") + letter + be64(4 << 20) + be64(raw.size()) + be64(stored.size()) + stored;
}

TEST(AaTool, DamagedHostileOrLzfseArchivesFailWithAMessageAndWriteNothingOutside) {
    // good is 17 bytes for the root folder, 30 for the a.txt header and 5 of data, 52 in all; most
    // cases cut or extend it.
    const std::string good = entry(typ('D') + pat("")) + entry(typ('F') + pat("a.txt") + dat(5)) + "hello";
    struct Case {
        const char* name;
        std::string archive;
        const char* message;
        bool listingFails = true;       // entries that are only unsafe to write are still listed
        const char* halfFile = nullptr; // removed again after its data broke off
    };
    // "cut in a header" keeps 10 of the first header's 17 bytes, "cut in the data" leaves 3 of 5
    // data bytes, "cut block" keeps 40 bytes (28 of headers and 12 of 52 stored), "huge block"
    // overwrites the raw size at offset 12 with a value whose top byte is 0x7F, and "header size
    // too small" declares 3, less than its own 6 bytes.
    const std::vector<Case> cases = {
        {"not an archive", "PK\3\4 something else", "not an Apple Archive"},
        {"cut in the data", good.substr(0, good.size() - 2), "DAT data of entry 2 is cut short", true,
         "a.txt"},
        {"cut in a header", good.substr(0, 10), "header of entry 1 is cut short"},
        {"garbage after an entry", good + "XY", "cut short"},
        {"foreign bytes between entries", good + "ZZZZZZ", "does not start with AA01"},
        {"header size too small", "AA01" + u16(3), "impossible size"},
        {"field past the header", "AA01" + u16(12) + "PATP" + u16(40), "runs past the header"},
        {"unknown field type", entry("TYP?x"), "unknown field type"},
        {"entry without path", entry(typ('F') + dat(0)), "has no path", false},
        {"parent folder", entry(typ('F') + pat("../evil.txt") + dat(1)) + "x", "unsafe path", false},
        {"deep parent", entry(typ('D') + pat("a/../../evil")), "unsafe path", false},
        {"absolute path", entry(typ('F') + pat("/tmp/evil.txt") + dat(1)) + "x", "unsafe path", false},
        {"link without text", entry(typ('L') + pat("l")), "has no target", false},
        {"lzfse container", container('e', good, "garbage"), "LZFSE"},
        {"lz4 container", container('4', good, "garbage"), "LZ4"},
        {"cut container header", std::string("pbzx\0\0\0", 7), "container header is cut short"},
        {"cut block", container('x', good, good).substr(0, 40), "block 1 is cut short"},
        {"damaged lzma block", container('x', good, "not xz at all"), "LZMA block cannot be decoded"},
        {"damaged zlib block", container('z', good, "not zlib"), "zlib block cannot be decoded"},
        {"huge block",
         container('x', std::string(1, 'x'), "").replace(12, 8, std::string("\x7F\0\0\0\0\0\0\0", 8)),
         "implausible size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own folder, so the check for files beside the target sees only this
        // case's output.
        TempDir dir;
        writeFile(dir / "work/x.aar", c.archive);
        const ProgramResult listing =
            runProgram(aa, {"list", "-list-format", "json", "-i", (dir / "work/x.aar").string()});
        // Only structural damage fails the listing, and then without any '[' so no partial listing
        // is printed; unsafe entries still list successfully.
        if (c.listingFails) {
            EXPECT_EQ(listing.status, 1) << listing.output;
            EXPECT_NE(listing.output.find(c.message), std::string::npos) << listing.output;
            EXPECT_EQ(listing.output.find('['), std::string::npos)
                << "no listing on failure: " << listing.output;
        } else {
            EXPECT_EQ(listing.status, 0) << listing.output;
        }
        const ProgramResult extraction = runProgram(
            aa, {"extract", "-i", (dir / "work/x.aar").string(), "-d", (dir / "work/out").string()});
        // Extraction fails in every case, with the same message the listing gives.
        EXPECT_EQ(extraction.status, 1) << extraction.output;
        EXPECT_NE(extraction.output.find(c.message), std::string::npos) << extraction.output;
        // A file whose data broke off must not be left behind half written.
        if (c.halfFile) {
            EXPECT_FALSE(std::filesystem::exists(dir / "work/out" / c.halfFile));
        }
        // Whatever came before the damage may be in the target; nothing is beside it.
        std::set<std::string> beside;
        for (const auto& item : std::filesystem::recursive_directory_iterator(dir.path())) {
            // The trailing slash keeps work/out itself in the set for the next line to remove;
            // only the work folder and the archive may remain beside it.
            if (!item.path().string().starts_with((dir / "work/out/").string())) {
                beside.insert(std::filesystem::relative(item.path(), dir.path()).string());
            }
        }
        beside.erase("work/out"); // made or not, depending on where reading stopped
        EXPECT_EQ(beside, (std::set<std::string>{"work", "work/x.aar"}));
    }
}

TEST(AaTool, NeverWritesThroughALinkNorOverwrites) {
    TempDir dir;
    std::filesystem::create_directories(dir / "outside");
    // The archive first plants a link to the outside, then writes through it.
    writeFile(dir / "planted.aar", entry(typ('L') + pat("door") + lnk((dir / "outside").string())) +
                                       entry(typ('F') + pat("door/evil.txt") + dat(4)) + "evil");
    // The link entry names an absolute folder outside the target, and the file entry then tries to
    // reach it through door.
    ProgramResult result =
        runProgram(aa, {"extract", "-i", (dir / "planted.aar").string(), "-d", (dir / "out").string()});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("refusing to follow"), std::string::npos) << result.output;
    // The folder outside stays empty even though the link entry came first.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "outside"));

    // A file already in the target keeps its contents; extraction refuses rather than replacing
    // it.
    writeFile(dir / "out/keep.txt", "mine");
    writeFile(dir / "keep.aar", entry(typ('F') + pat("keep.txt") + dat(6)) + "theirs");
    result = runProgram(aa, {"extract", "-i", (dir / "keep.aar").string(), "-d", (dir / "out").string()});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("not overwritten"), std::string::npos) << result.output;
    EXPECT_EQ(readFile(dir / "out/keep.txt"), "mine");

    // Packing never replaces an existing archive either.
    result = runProgram(aa, {"archive", "-d", (dir / "outside").string(), "-o", (dir / "keep.aar").string()});
    EXPECT_EQ(result.status, 1) << result.output;
    // The old archive is compared byte for byte, so even a truncation would show.
    EXPECT_EQ(readFile(dir / "keep.aar"), entry(typ('F') + pat("keep.txt") + dat(6)) + "theirs");
}

TEST(AaTool, RefusesLzfseWhenAskedToWriteIt) {
    TempDir dir;
    std::filesystem::create_directories(dir / "in");
    const ProgramResult result = runProgram(
        aa, {"archive", "-d", (dir / "in").string(), "-o", (dir / "x.aar").string(), "-a", "lzfse"});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("lzfse is not available"), std::string::npos) << result.output;
    // A refused algorithm must leave no output file at all, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.aar"));
}

TEST(AaTool, AnEmptyFileIsAnArchiveWithoutEntries) {
    TempDir dir;
    writeFile(dir / "x.aar", "");
    ProgramResult result = runProgram(aa, {"list", "-list-format", "json", "-i", (dir / "x.aar").string()});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "[]\n");
    result = runProgram(aa, {"extract", "-i", (dir / "x.aar").string(), "-d", (dir / "out").string()});
    EXPECT_EQ(result.status, 0) << result.output;
    // is_empty also requires the folder to exist, so extraction must create the target even with
    // nothing to write.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
}

} // namespace
} // namespace loomia::test
