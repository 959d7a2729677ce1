// Reading archives that independent tools made.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "support/EngineRecorder.h"
#include "support/FailureMessage.h"
#include "support/PrivateTmpDir.h"
#include "support/Requests.h"
#include "support/SampleTree.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace loomia;
using namespace loomia::test;

namespace {

// The engine's last line after a test action; tests compare it with the end of the recorder's log,
// so it must match byte for byte, including the final newline.
const std::string closingLine =
    "Archiv vollständig gelesen. Prüfsummen wurden geprüft, soweit das Format sie enthält.\n";

// One case of the ForeignArchive suite: the archive's file name, which also becomes the test name,
// the shell code that builds it, and the password handed to the engine, empty for unencrypted
// archives.
struct Foreign {
    std::string archive;
    // Shell code run in the folder that holds "Sammlung"; "$OUT" is the archive.
    std::string make;
    // Passed unchanged to readRequest for both the unpack and the test action.
    std::string password;
};

// Makes googletest print a case as its archive name in failure messages, not as a dump of the
// struct's bytes.
void PrintTo(const Foreign& c, std::ostream* out) {
    *out << c.archive;
}

// Runs shell code with the sample tree's parent as working folder.
void shell(const std::filesystem::path& folder, const std::string& code, const std::filesystem::path& out) {
    // The code sits inside single quotes for sh -c, so a make string may use double quotes, as
    // around "$OUT", but no single quote. OUT is set only for that shell, which runs under a UTF-8
    // C locale and stops at the first failing command. All its output is discarded, so only the
    // exit status shows that a build failed.
    const std::string command = "cd '" + folder.string() + "' && OUT='" + out.string() +
                                "' LC_ALL=C.UTF-8 sh -e -c '" + code + "' >/dev/null 2>&1";
    // A fatal assertion in a void helper returns only from the helper, so the calling test goes on
    // after a failed build. std::system yields 0 only when the shell exited with 0.
    ASSERT_EQ(std::system(command.c_str()), 0) << code;
}

// Before every test, each case gets a fresh sample tree and an archive of it built by that case's
// tool.
class ForeignArchive : public testing::TestWithParam<Foreign> {
protected:
    void SetUp() override {
        // The tree is made under "in", and the case's shell code runs in "in", which holds
        // "Sammlung".
        tree = makeSampleTree(dir / "in", 70000);
        // The archive lies beside "in", not inside it, so code that packs "." (the ISO case) does
        // not take the archive into itself.
        archive = dir / GetParam().archive;
        shell(dir / "in", GetParam().make, archive);
    }
    TempDir dir;
    PrivateTmpDir tmp{dir / "tmp"};
    std::filesystem::path tree;
    std::filesystem::path archive;
};

} // namespace

// One engine first unpacks and then tests the same archive. The extracted tree must equal the
// source, the test must end with closingLine, and no work folder may remain.
TEST_P(ForeignArchive, UnpacksTestsAndLeavesNoWorkFolder) {
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EngineRecorder recorder(engine);
    engine.execute(readRequest(ArchiveAction::unpack, archive, dir / "out", GetParam().password));
    // treeDifference returns an empty string when both trees match.
    EXPECT_EQ(treeDifference(tree, dir / "out" / "Sammlung"), "");

    // A test action has no target folder, hence std::nullopt.
    engine.execute(readRequest(ArchiveAction::test, archive, std::nullopt, GetParam().password));
    // The log holds the output of both runs, so only its end is checked.
    EXPECT_TRUE(recorder.log().ends_with(closingLine));
    EXPECT_EQ(countWorkFolders(), 0u);
}

// The generated names must be unique and may contain only letters, digits and underscores, so dots
// become underscores: "a.tgz" gives "a_tgz".
INSTANTIATE_TEST_SUITE_P(
    IndependentTools, ForeignArchive,
    testing::Values(Foreign{"gnu.tar", "tar -cf \"$OUT\" Sammlung", ""},
                    Foreign{"a.pax", "pax -w -f \"$OUT\" Sammlung", ""},
                    Foreign{"a.cpio", "find Sammlung | cpio -o -H newc --quiet > \"$OUT\"", ""},
                    Foreign{"a.cpgz", "find Sammlung | cpio -o -H odc --quiet | gzip > \"$OUT\"", ""},
                    Foreign{"plain.zip", "zip -qr \"$OUT\" Sammlung", ""},
                    Foreign{"zipcrypto.zip", "zip -qr -P geheim \"$OUT\" Sammlung", "geheim"},
                    Foreign{"aes.zip", "7zz a -tzip -mem=AES256 -pgeheim \"$OUT\" Sammlung", "geheim"},
                    Foreign{"headers.7z", "7zz a -t7z -mhe=on -pgeheim \"$OUT\" Sammlung", "geheim"},
                    Foreign{"a.tgz", "tar -czf \"$OUT\" Sammlung", ""},
                    Foreign{"a.tbz2", "tar -cjf \"$OUT\" Sammlung", ""},
                    Foreign{"a.txz", "tar -cJf \"$OUT\" Sammlung", ""},
                    Foreign{"a.tzst", "tar -cf - Sammlung | zstd -q -o \"$OUT\"", ""},
                    Foreign{"image.iso", "xorriso -as mkisofs -quiet -R -J -o \"$OUT\" .", ""}),
    [](const testing::TestParamInfo<Foreign>& test) {
        std::string name = test.param.archive;
        std::ranges::replace(name, '.', '_');
        return name;
    });

TEST(ForeignArchives, TarFamilyListingReportsRows) {
    TempDir dir;
    makeSampleTree(dir / "in", 10);
    shell(dir / "in", "find Sammlung | cpio -o -H newc --quiet > \"$OUT\"", dir / "a.cpio");
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EngineRecorder recorder(engine, true);
    engine.execute(readRequest(ArchiveAction::list, dir / "a.cpio"));

    // The call passes only if the recorder holds exactly one emitted piece for the whole list
    // action.
    ASSERT_EQ(recorder.emitted.size(), 1u) << "the listing is emitted in one piece";
    const auto row = [&](const std::string& path) {
        return std::ranges::find_if(recorder.rows,
                                    [&](const ArchiveEntry& entry) { return entry.path == path; });
    };
    // find_if returns rows.end() when no row matches, so this must hold before the next line
    // dereferences the result.
    ASSERT_NE(row("Sammlung/Ordner/Grüße aus Köln.txt"), recorder.rows.end());
    EXPECT_FALSE(row("Sammlung/Ordner/Grüße aus Köln.txt")->isDirectory);
    EXPECT_EQ(recorder.rows.size(), 8u); // three folders, four files and the top
    // Listing must not create a folder named "Test" beside the archive.
    EXPECT_FALSE(std::filesystem::exists(dir / "Test"));
}

TEST(ForeignArchives, TarWithThreeEntriesCountsThem) {
    TempDir dir;
    writeFile(dir / "in/a", "1");
    writeFile(dir / "in/b", "2");
    writeFile(dir / "in/c", "3");
    shell(dir / "in", "tar -cf \"$OUT\" a b c", dir / "three.tar");
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EngineRecorder recorder(engine);
    engine.execute(readRequest(ArchiveAction::unpack, dir / "three.tar", dir / "out"));

    // The three entries arrive in archive order, each with its running number and the total of
    // three.
    EXPECT_EQ(recorder.entries, (std::vector<EngineRecorder::Entry>{{"a", 1, 3}, {"b", 2, 3}, {"c", 3, 3}}));
    // Takes the last five progress values; at least five must have been recorded, or end() - 5
    // would come before begin().
    const std::vector<std::optional<double>> tail(recorder.progress.end() - 5, recorder.progress.end());
    // 0, 1/3 and 2/3 as each of the three entries starts, then 0.99 and 1.0 at the end.
    EXPECT_EQ(tail, (std::vector<std::optional<double>>{0.0, 1.0 / 3, 2.0 / 3, 0.99, 1.0}));
}

TEST(ForeignArchives, SingleCompressedFilesThatAreNotTar) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    writeFile(dir / "report.txt", "Bericht\n");
    writeFile(dir / "notes.txt", "Notizen\n");
    // Both tools keep their input (-k), leaving report.txt.gz and notes.txt.br beside the
    // originals.
    shell(dir.path(), "gzip -k report.txt && brotli -k notes.txt", dir / "unused");
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EngineRecorder recorder(engine, true);

    engine.execute(readRequest(ArchiveAction::unpack, dir / "report.txt.gz", dir / "out"));
    EXPECT_EQ(readFile(dir / "out/report.txt"), "Bericht\n");
    // A second extraction does not replace what is there, and says so.
    writeFile(dir / "out/report.txt", "edited\n");
    engine.execute(readRequest(ArchiveAction::unpack, dir / "report.txt.gz", dir / "out"));
    EXPECT_EQ(readFile(dir / "out/report.txt"), "edited\n");
    EXPECT_NE(recorder.log().find("Vorhanden, nicht ersetzt: report.txt\n"), std::string::npos);

    engine.execute(readRequest(ArchiveAction::test, dir / "notes.txt.br"));
    EXPECT_TRUE(recorder.log().ends_with(closingLine));

    // Clearing the emitted lines makes log() show only what the listing emits.
    recorder.emitted.clear();
    engine.execute(readRequest(ArchiveAction::list, dir / "notes.txt.br"));
    EXPECT_EQ(recorder.log(), "notes.txt\n");
    ASSERT_EQ(recorder.rows.size(), 1u);
    EXPECT_EQ(recorder.rows[0].path, "notes.txt");
    EXPECT_FALSE(recorder.rows[0].isDirectory);
    // 8 is the byte length of "Notizen\n", the decompressed size, not the size of the .br file.
    EXPECT_EQ(recorder.rows[0].size, 8u);
    EXPECT_EQ(countWorkFolders(), 0u);
}

TEST(ForeignArchives, DecodedDataMustBeThere) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    // An empty zstd frame decodes to nothing; the decoder still writes an empty file.
    writeFile(dir / "empty", "");
    // Writes empty.zst from the empty file, so unpacking must yield an empty "empty", not a
    // missing one.
    shell(dir.path(), "zstd -q empty -o empty.zst", dir / "unused");
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    engine.execute(readRequest(ArchiveAction::unpack, dir / "empty.zst", dir / "out"));
    EXPECT_EQ(readFile(dir / "out/empty"), "");
    // A broken stream is the decoder's failure.
    writeFile(dir / "broken.gz", "not gzip at all");
    // The test action on a file that is not gzip must throw ArchiveFailure, not succeed.
    EXPECT_THROW(engine.execute(readRequest(ArchiveAction::test, dir / "broken.gz")), ArchiveFailure);
    EXPECT_EQ(countWorkFolders(), 0u);
}

// The system TAR prompts for a missing password endlessly (AES) or writes
// garbage (ZipCrypto); encrypted ZIPs must be refused before it starts, also
// under a TAR name or inside a compressed stream.
TEST(ForeignArchives, EncryptedZipWithoutPasswordNeverReachesTheSystemTar) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    makeSampleTree(dir / "in", 10);
    shell(dir / "in", "zip -qr -P geheim \"$OUT\" Sammlung", dir / "zipcrypto.zip");
    shell(dir / "in", "7zz a -tzip -mem=AES256 -pgeheim \"$OUT\" Sammlung", dir / "aes.zip");
    // disguised.tar is the AES ZIP under a TAR name; zstd keeps inner.tar and writes
    // inner.tar.zst, a ZipCrypto ZIP inside a zstd stream.
    shell(dir.path(), "cp aes.zip disguised.tar && cp zipcrypto.zip inner.tar && zstd -q inner.tar",
          dir / "unused");
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    // Every form of encrypted ZIP must fail with the same password message when unpacked without a
    // password.
    for (const char* name : {"zipcrypto.zip", "aes.zip", "disguised.tar", "inner.tar.zst"}) {
        EXPECT_EQ(failureMessageOf(
                      [&] { engine.execute(readRequest(ArchiveAction::unpack, dir / name, dir / "out")); }),
                  "Dieses Archiv ist passwortgeschützt. Bitte ein Passwort eingeben.")
            << name;
    }
    // Testing reads them through the system TAR too.
    for (const char* name : {"disguised.tar", "inner.tar.zst"}) {
        // try and catch instead of failureMessageOf, so a test action that throws nothing is
        // reported by name through ADD_FAILURE.
        try {
            engine.execute(readRequest(ArchiveAction::test, dir / name));
            ADD_FAILURE() << name;
        } catch (const ArchiveFailure& failure) {
            EXPECT_EQ(failure.message(), "Dieses Archiv ist passwortgeschützt. Bitte ein Passwort eingeben.");
        }
    }
    // The target the failed extractions made is gone again.
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    EXPECT_EQ(countWorkFolders(), 0u);
}

// A ZIP cut short: extracting it, listing it and reading it for the
// contents fail with 7-Zip's reason in the log (not its listing), and the
// extraction leaves no folder of its own behind.
TEST(ForeignArchives, TruncatedZipSaysWhyAndLeavesNothing) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    makeSampleTree(dir / "in", 70000);
    // Keeps only the first 60000 bytes of the finished ZIP and writes them back over it under the
    // same name.
    shell(dir / "in", "zip -qr \"$OUT\" Sammlung && head -c 60000 \"$OUT\" > cut && mv cut \"$OUT\"",
          dir / "damaged.zip");
    // Each check builds its own engine and recorder, so a log holds only that action's output;
    // SCOPED_TRACE names the action in failures.
    const auto check = [&](const std::string& what, const std::function<void(ArchiveEngine&)>& run) {
        SCOPED_TRACE(what);
        ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
        EngineRecorder recorder(engine);
        // The message must start with the failure text carrying the tool's exit code 2.
        EXPECT_TRUE(failureMessageOf([&] { run(engine); }).starts_with("Vorgang fehlgeschlagen (Code 2)"));
        EXPECT_NE(recorder.log().find("Unexpected end of archive"), std::string::npos) << recorder.log();
        // The log may carry 7-Zip's reason but none of its listing lines.
        EXPECT_EQ(recorder.log().find("Path = "), std::string::npos) << recorder.log();
    };
    check("unpack", [&](ArchiveEngine& engine) {
        engine.execute(readRequest(ArchiveAction::unpack, dir / "damaged.zip", dir / "out/damaged"));
    });
    // fs::is_empty throws on a missing path, so "out" itself must stay while "out/damaged" is
    // removed.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "out"));
    // The list action goes through catalog with an empty password.
    check("list", [&](ArchiveEngine& engine) { engine.catalog(dir / "damaged.zip", ""); });
    EXPECT_EQ(countWorkFolders(), 0u);
}
