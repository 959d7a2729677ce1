// Extraction with the real tools lands whole or not at all, and only inside
// its target: links there are never written through or replaced, failed and
// cancelled runs leave nothing, and special permission bits never land.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "support/EngineRecorder.h"
#include "support/FailureMessage.h"
#include "support/PrivateTmpDir.h"
#include "support/ProgramRun.h"
#include "support/Requests.h"
#include "support/SampleTree.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// Packs everything in src (its top-level names) into archive, by format.
void pack(const std::string& format, const fs::path& src, const fs::path& archive) {
    std::string command;
    if (format == "tar") {
        command = "bsdtar -cf " + quoted(archive) + " -C " + quoted(src) + " .";
    } else if (format == "tar.gz") {
        command = "bsdtar -czf " + quoted(archive) + " -C " + quoted(src) + " .";
    } else if (format == "zip") {
        command = "bsdtar --format zip -cf " + quoted(archive) + " -C " + quoted(src) + " .";
    } else if (format == "7z" || format == "wim") {
        command =
            "cd " + quoted(src) + " && 7zz a -t" + format + " -bso0 -bsp0 -snl " + quoted(archive) + " -- *";
    } else if (format == "iso") {
        command = "xorriso -as mkisofs -quiet -R -o " + quoted(archive) + " " + quoted(src) + " 2>/dev/null";
    }
    ASSERT_FALSE(command.empty()) << format;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Names of the items in a folder, hidden ones included.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        names.push_back(item.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
}

// A target next to an outside folder that nothing may ever reach.
struct Extraction {
    TempDir dir;
    PrivateTmpDir tmp{dir / "tmp"};
    fs::path outside = dir / "outside";
    fs::path target = dir / "target";
    ArchiveEngine engine{LOOMIA_TEST_RESOURCES};
    EngineRecorder recorder{engine};

    Extraction() {
        fs::create_directories(outside);
        fs::create_directories(target);
    }

    void unpack(const fs::path& archive, const std::string& password = {}) {
        engine.execute(readRequest(ArchiveAction::unpack, archive, target, password));
    }

    // Nothing reached the outside folder, and no scratch folder is left.
    void expectConfined() const {
        EXPECT_TRUE(fs::is_empty(outside)) << namesIn(outside).front();
        for (const std::string& name : namesIn(target)) {
            EXPECT_FALSE(name.starts_with(".Loomia-")) << name;
        }
        EXPECT_EQ(countWorkFolders(), 0u);
    }
};

struct LinkAttack {
    std::string first;  // leaves the link
    std::string second; // writes through it
};

void PrintTo(const LinkAttack& c, std::ostream* out) {
    *out << c.first << " then " << c.second;
}

class TwoStepLinkAttack : public testing::TestWithParam<LinkAttack> {};

} // namespace

// The first archive leaves "docs -> outside"; the second holds docs/x.  The
// second extraction keeps the link as an existing item instead of writing
// through it.
TEST_P(TwoStepLinkAttack, SecondArchiveCannotWriteThroughTheFirstOnesLink) {
    const LinkAttack& c = GetParam();
    Extraction x;
    fs::create_directories(x.dir / "one");
    fs::create_directory_symlink(x.outside, x.dir / "one/docs");
    writeFile(x.dir / "two/docs/x", "payload");
    writeFile(x.dir / "two/readme", "fine");
    pack(c.first, x.dir / "one", x.dir / ("one." + c.first));
    pack(c.second, x.dir / "two", x.dir / ("two." + c.second));

    x.unpack(x.dir / ("one." + c.first));
    ASSERT_TRUE(fs::is_symlink(x.target / "docs"));
    x.unpack(x.dir / ("two." + c.second));

    EXPECT_TRUE(fs::is_symlink(x.target / "docs"));
    EXPECT_EQ(readFile(x.target / "readme"), "fine");
    EXPECT_NE(x.recorder.log().find("Vorhanden, nicht ersetzt: docs\n"), std::string::npos)
        << x.recorder.log();
    x.expectConfined();
}

INSTANTIATE_TEST_SUITE_P(Formats, TwoStepLinkAttack,
                         testing::Values(LinkAttack{"tar", "7z"}, LinkAttack{"tar", "iso"},
                                         LinkAttack{"zip", "7z"}, LinkAttack{"zip", "iso"}),
                         [](const auto& test) { return test.param.first + "_" + test.param.second; });

// Links the user made in the target: to an outside folder (an archive's
// docs/x must not go there) and to an outside file (an archive's entry of the
// same name must not replace the link).  The rest of the archive lands.
TEST(ExtractionTarget, UsersLinksAreNeverFollowedOrReplaced) {
    for (const std::string format : {"tar", "zip", "7z", "tar.gz"}) {
        SCOPED_TRACE(format);
        Extraction x;
        writeFile(x.dir / "src/docs/x", "payload");
        writeFile(x.dir / "src/mine", "from the archive");
        writeFile(x.dir / "src/new/deep.txt", "new");
        writeFile(x.dir / "kept", "the user's");
        const fs::path archive = x.dir / ("a." + format);
        pack(format, x.dir / "src", archive);
        fs::create_directory_symlink(x.outside, x.target / "docs");
        fs::create_symlink(x.dir / "kept", x.target / "mine");

        x.unpack(archive);

        EXPECT_EQ(fs::read_symlink(x.target / "docs"), x.outside);
        EXPECT_EQ(fs::read_symlink(x.target / "mine"), x.dir / "kept");
        EXPECT_EQ(readFile(x.dir / "kept"), "the user's");
        EXPECT_EQ(readFile(x.target / "new/deep.txt"), "new");
        const std::string log = x.recorder.log();
        EXPECT_NE(log.find("Vorhanden, nicht ersetzt: docs\n"), std::string::npos) << log;
        EXPECT_NE(log.find("Vorhanden, nicht ersetzt: mine\n"), std::string::npos) << log;
        x.expectConfined();
    }
}

// 7-Zip's formats keep their links as stored: absolute ones point where
// they did (not into the extraction's private folder), and one that climbs
// out with ".." lands like the others instead of failing the extraction.
// An entry stored below a link of the same archive is never written through it.
TEST(ExtractionTarget, SevenZipAndWimLinksAreKeptAsStored) {
    for (const std::string format : {"7z", "wim"}) {
        SCOPED_TRACE(format);
        Extraction x;
        writeFile(x.dir / "src/d/f", "inside");
        fs::create_symlink("/etc/passwd", x.dir / "src/abs");
        fs::create_symlink("../../up/and/out", x.dir / "src/up");
        fs::create_symlink("d/f", x.dir / "src/rel");
        pack(format, x.dir / "src", x.dir / ("a." + format));

        x.unpack(x.dir / ("a." + format));

        EXPECT_EQ(fs::read_symlink(x.target / "abs"), "/etc/passwd");
        EXPECT_EQ(fs::read_symlink(x.target / "up"), "../../up/and/out");
        EXPECT_EQ(fs::read_symlink(x.target / "rel"), "d/f");
        EXPECT_EQ(readFile(x.target / "d/f"), "inside");
        x.expectConfined();
    }
    Extraction x;
    fs::create_directories(x.dir / "link");
    fs::create_directory_symlink(x.outside, x.dir / "link/esc");
    writeFile(x.dir / "below/esc/x", "through the link");
    pack("7z", x.dir / "link", x.dir / "b.7z");
    pack("7z", x.dir / "below", x.dir / "b.7z");
    try {
        x.unpack(x.dir / "b.7z");
    } catch (const ArchiveFailure&) {
        // The archive contradicts itself; failing is fine, writing outside is not.
    }
    x.expectConfined();
}

// A target the user may not write to: the message names the target, never
// the private folder inside it that could not be made.  (Needs a folder its
// owner cannot write, so not as root.)
TEST(ExtractionTarget, ErrorsNameTheTargetNotThePrivateFolder) {
    if (rerunAsUnprivilegedUser()) {
        return;
    }
    for (const std::string format : {"7z", "tar.gz"}) {
        SCOPED_TRACE(format);
        Extraction x;
        writeFile(x.dir / "src/a.txt", "a");
        pack(format, x.dir / "src", x.dir / ("a." + format));
        ::chmod(x.target.c_str(), 0555);
        EXPECT_EQ(failureMessageOf([&] { x.unpack(x.dir / ("a." + format)); }),
                  "Keine Berechtigung für diesen Ort.\n" + x.target.string());
        ::chmod(x.target.c_str(), 0755);
        x.expectConfined();
    }
}

// Folders merge; a file already there is kept and named in the log.
TEST(ExtractionTarget, FoldersMergeAndExistingFilesAreKept) {
    Extraction x;
    writeFile(x.dir / "src/dir/old.txt", "archive version");
    writeFile(x.dir / "src/dir/sub/new.txt", "new");
    pack("7z", x.dir / "src", x.dir / "a.7z");
    writeFile(x.target / "dir/old.txt", "user version");
    writeFile(x.target / "dir/other.txt", "untouched");

    x.unpack(x.dir / "a.7z");

    EXPECT_EQ(readFile(x.target / "dir/old.txt"), "user version");
    EXPECT_EQ(readFile(x.target / "dir/other.txt"), "untouched");
    EXPECT_EQ(readFile(x.target / "dir/sub/new.txt"), "new");
    EXPECT_NE(x.recorder.log().find("Vorhanden, nicht ersetzt: dir/old.txt\n"), std::string::npos);
    x.expectConfined();
}

// Set-user-ID files, set-group-ID and world-writable sticky folders never
// land, whoever extracts (as root this is what bsdtar would restore).
TEST(ExtractionTarget, SpecialPermissionBitsNeverLand) {
    for (const std::string format : {"tar", "zip", "7z", "tar.gz"}) {
        SCOPED_TRACE(format);
        Extraction x;
        writeFile(x.dir / "src/prog", "#!/bin/sh\n");
        fs::create_directories(x.dir / "src/shared/inner");
        fs::create_directories(x.dir / "src/group");
        ASSERT_EQ(::chmod((x.dir / "src/prog").c_str(), 06755), 0);
        ASSERT_EQ(::chmod((x.dir / "src/shared").c_str(), 01777), 0);
        ASSERT_EQ(::chmod((x.dir / "src/group").c_str(), 02775), 0);
        const fs::path archive = x.dir / ("a." + format);
        pack(format, x.dir / "src", archive);

        x.unpack(archive);

        for (const char* name : {"prog", "shared", "shared/inner", "group"}) {
            struct stat info {};
            ASSERT_EQ(::lstat((x.target / name).c_str(), &info), 0) << name;
            EXPECT_EQ(info.st_mode & 07000, 0u) << name << " has mode " << std::oct << info.st_mode;
        }
        EXPECT_EQ(::access((x.target / "prog").c_str(), X_OK), 0) << "plain permissions stay";
        x.expectConfined();
    }
}

// A cancelled extraction leaves nothing of itself; the next run lands whole.
TEST(ExtractionTarget, CancelledRunLeavesNothingAndTheRetryLandsWhole) {
    for (const std::string format : {"tar", "zip", "7z", "tar.gz"}) {
        SCOPED_TRACE(format);
        Extraction x;
        const fs::path tree = makeSampleTree(x.dir / "src", 1 << 20);
        for (int i = 0; i < 200; ++i) {
            writeFile(tree / "many" / ("f" + std::to_string(i)), std::string(5000, 'a' + i % 26));
        }
        const fs::path archive = x.dir / ("a." + format);
        pack(format, x.dir / "src", archive);

        x.engine.entryProgress = [&](std::string_view, int, int) { x.engine.cancel(); };
        EXPECT_EQ(failureMessageOf([&] { x.unpack(archive); }), cancelledMessage);
        EXPECT_TRUE(fs::is_empty(x.target)) << namesIn(x.target).front();

        ArchiveEngine again(LOOMIA_TEST_RESOURCES);
        again.execute(readRequest(ArchiveAction::unpack, archive, x.target));
        EXPECT_EQ(treeDifference(tree, x.target / tree.filename()), "");
        x.expectConfined();
    }
}

// On a full file system the tools fail; the target is left as it was (here:
// not there), also when the same extraction is tried again (nothing broken
// to keep).
TEST(ExtractionTarget, FullFileSystemLeavesNothingHalfWritten) {
    TempDir dir;
    SmallFileSystem small(dir / "small", "1m");
    if (!small.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << small.reason() << "; needs root)";
    }
    fs::create_directories(dir / "src");
    ASSERT_EQ(std::system(("head -c 3000000 /dev/urandom > " + quoted(dir / "src/big")).c_str()), 0);
    writeFile(dir / "src/small.txt", "fits");
    for (const std::string format : {"tar", "zip", "7z", "tar.gz"}) {
        SCOPED_TRACE(format);
        const fs::path archive = dir / ("a." + format);
        pack(format, dir / "src", archive);
        const fs::path target = dir / "small" / format;
        ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_THROW(engine.execute(readRequest(ArchiveAction::unpack, archive, target)), ArchiveFailure);
            EXPECT_FALSE(fs::exists(target)) << namesIn(target).front();
        }
    }
}

// A compressed TAR goes from its decoder through a pipe into the system TAR:
// its contents need their own space in the target, no decoded copy besides.
// (3 MB of contents on a 4 MB file system; with a copy they would need 6 MB.)
TEST(ExtractionTarget, ExtractingACompressedTarStoresNoDecodedCopy) {
    TempDir dir;
    SmallFileSystem small(dir / "small", "4m");
    if (!small.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << small.reason() << "; needs root)";
    }
    fs::create_directories(dir / "src");
    ASSERT_EQ(std::system(("head -c 3000000 /dev/urandom > " + quoted(dir / "src/big")).c_str()), 0);
    pack("tar.gz", dir / "src", dir / "a.tar.gz");
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EngineRecorder recorder(engine);
    engine.execute(readRequest(ArchiveAction::unpack, dir / "a.tar.gz", dir / "small/out"));
    EXPECT_EQ(fs::file_size(dir / "small/out/big"), 3000000u);
    // The entries are named as they land, with no total known ahead.
    EXPECT_EQ(recorder.entries.back(), (EngineRecorder::Entry{"./big", 2, 0}));
}

// Testing decodes every entry to the null device: an archive larger than
// the temporary folder's file system is tested all the same.
TEST(ExtractionTarget, TestingNeedsNoSpaceForTheContents) {
    TempDir dir;
    SmallFileSystem small(dir / "small", "1m");
    if (!small.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << small.reason() << "; needs root)";
    }
    PrivateTmpDir tmp(dir / "small/tmp");
    fs::create_directories(dir / "src");
    ASSERT_EQ(std::system(("head -c 3000000 /dev/urandom > " + quoted(dir / "src/big")).c_str()), 0);
    pack("tar", dir / "src", dir / "a.tar");
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EngineRecorder recorder(engine);
    engine.execute(readRequest(ArchiveAction::test, dir / "a.tar"));
    EXPECT_NE(recorder.log().find("Archiv vollständig gelesen."), std::string::npos);

    // A damaged entry still fails the test.
    std::string bytes = readFile(dir / "a.tar");
    bytes[bytes.size() / 2] ^= 0x55;
    bytes.resize(bytes.size() / 2 + 512);
    writeFile(dir / "cut.tar", bytes);
    EXPECT_THROW(engine.execute(readRequest(ArchiveAction::test, dir / "cut.tar")), ArchiveFailure);
}

// Run as root, the tools of several kinds would hand the extracted files to
// the owners the archive names (a disk image's, a TAR's): whoever then owns
// them could change them.  Every item extracted is root's.
TEST(ExtractionTarget, NoKindHandsItsFilesToTheArchivesOwners) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root makes files of other owners, and tools restore owners only for root";
    }
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    writeFile(dir / "src/data/a.txt", "a");
    writeFile(dir / "src/data/sub/b.txt", "b");
    fs::create_symlink("a.txt", dir / "src/data/link");
    for (const auto& item : fs::recursive_directory_iterator(dir / "src")) {
        ASSERT_EQ(::lchown(item.path().c_str(), 61001, 61002), 0);
    }
    const fs::path data = dir / "src/data";
    const std::string quotedData = quoted(dir / "src");
    for (const std::string format : {"tar", "tar.gz", "cpio", "iso", "dmg", "aar", "7z"}) {
        SCOPED_TRACE(format);
        const fs::path archive = dir / ("a." + format);
        if (format == "dmg" || format == "aar") {
            const ProgramResult made =
                runProgram(LOOMIA_ENGINECTL, {"pack", "--format", format == "dmg" ? "DMG" : "AAR", "--output",
                                              archive.string(), data.string()});
            ASSERT_EQ(made.status, 0) << made.output;
        } else if (format == "cpio") {
            ASSERT_EQ(std::system(("cd " + quotedData + " && find data | cpio -o -H newc --quiet > " +
                                   quoted(archive))
                                      .c_str()),
                      0);
        } else if (format == "7z") {
            // -snoi: the owners are stored, and 7-Zip restores them for root.
            ASSERT_EQ(
                std::system(("cd " + quotedData + " && 7zz a -snoi -bso0 -bsp0 " + quoted(archive) + " data")
                                .c_str()),
                0);
        } else {
            pack(format, dir / "src", archive);
        }
        const fs::path target = dir / ("out-" + format);
        ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
        engine.execute(readRequest(ArchiveAction::unpack, archive, target));
        std::size_t items = 0;
        for (const auto& item : fs::recursive_directory_iterator(target)) {
            struct stat info {};
            ASSERT_EQ(::lstat(item.path().c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, 0u) << item.path();
            EXPECT_EQ(info.st_gid, 0u) << item.path();
            ++items;
        }
        EXPECT_GE(items, 4u) << "the data folder, its two files and the link";
    }
}

// A folder the archive makes read-only lands as well when someone other
// than root extracts it (moving a folder needs write permission on it).
TEST(ExtractionTarget, ReadOnlyFoldersLandForAUser) {
    if (rerunAsUnprivilegedUser()) {
        return;
    }
    Extraction x;
    writeFile(x.dir / "src/locked/inner/f", "inside");
    ::chmod((x.dir / "src/locked/inner").c_str(), 0555);
    ::chmod((x.dir / "src/locked").c_str(), 0555);
    for (const std::string format : {"tar", "7z", "zip"}) {
        SCOPED_TRACE(format);
        pack(format, x.dir / "src", x.dir / ("a." + format));
        const fs::path target = x.dir / ("out-" + format);
        x.engine.execute(readRequest(ArchiveAction::unpack, x.dir / ("a." + format), target));
        EXPECT_EQ(readFile(target / "locked/inner/f"), "inside");
        // Extracted again into the same target: the folders merge.
        x.engine.execute(readRequest(ArchiveAction::unpack, x.dir / ("a." + format), target));
        EXPECT_NE(x.recorder.log().find("Vorhanden, nicht ersetzt: locked/inner/f\n"), std::string::npos);
        for (const fs::path& folder : {target / "locked", target / "locked/inner"}) {
            ::chmod(folder.c_str(), 0755); // so the test's folder can go
        }
    }
    ::chmod((x.dir / "src/locked/inner").c_str(), 0755);
    ::chmod((x.dir / "src/locked").c_str(), 0755);
}
