/*
 * Runs the engine's WPRESS reader through engine.wpress with the unpack, list and test actions, on
 * archives that the wpressEntry helpers build inside a temporary sandbox. The WpressReaderTest
 * fixture holds the sandbox, the archive path, the target folder, the engine and a recorder that
 * collects the logged lines and catalog rows. failureOf runs one call and turns its failure into a
 * message string. A parameterised table pairs damaged or hostile archives with their exact message
 * and checks that nothing appears outside the target. The other tests check when a failure happens
 * relative to output and logging, plus a well-formed backup, links in the target and cancellation.
 */
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "support/EngineRecorder.h"
#include "support/FailureMessage.h"
#include "support/SampleTree.h"
#include "support/TempDir.h"
#include "support/WpressWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace loomia;
using namespace loomia::test;

namespace {

// Expected failure texts, compared character for character with what the engine reports, so any
// change to the engine's wording must be copied here.
const std::string noEntries = "Keine Einträge im WPRESS-Archiv gefunden.";
const std::string damagedHeader = "Beschädigter WPRESS-Dateikopf.";
const std::string invalidArchive = "Ungültiges oder nicht unterstütztes WPRESS-Archiv.";
const std::string unsafePath = "Unsicherer Pfad im Archiv.";
const std::string incomplete = "WPRESS-Datei ist unvollständig.";
const std::string settingsTooLarge = "WPRESS-Konfiguration ist zu groß.";
const std::string extras =
    "Dieses WPRESS-Archiv nutzt zusätzliche Kompression oder Verschlüsselung. Unterstützt "
    "werden derzeit klassische unverschlüsselte WPRESS-Archive.";
const std::string duplicate = "Doppelter Dateiname oder Ausgabedatei konnte nicht angelegt werden.";
const std::string cancelled = "Abgebrochen. Unvollständige Ausgabedateien können vorhanden sein.";

// Every item below `root`, as relative paths, sorted.
std::vector<std::string> tree(const fs::path& root) {
    std::vector<std::string> items;
    // A missing root gives an empty list, so a test can assert that a folder was never created
    // without a separate existence check.
    if (!fs::exists(root)) {
        return items;
    }
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        // Paths are made relative to root so that the comparisons do not depend on where the
        // sandbox lives.
        items.push_back(item.path().lexically_relative(root).string());
    }
    // recursive_directory_iterator gives no particular order, so sorting makes vector comparisons
    // stable.
    std::sort(items.begin(), items.end());
    return items;
}

// Members are initialised in declaration order: archive and target are built from sandbox, and
// recorder takes engine, so each must come after what it uses.
class WpressReaderTest : public ::testing::Test {
protected:
    TempDir sandbox;
    fs::path archive = sandbox / "backup.wpress";
    fs::path target = sandbox / "out";
    ArchiveEngine engine{LOOMIA_TEST_RESOURCES};
    EngineRecorder recorder{engine, true};

    // Every test writes to the same archive path, and tests such as the link test call this
    // several times in a row.
    void write(const std::string& bytes) { writeFile(archive, bytes); }

    // The failure's message, or noFailure when the read succeeded.
    std::string failureOf(ArchiveAction action) {
        // Only failures that failureMessageOf turns into text come back here; tests that expect
        // fs::filesystem_error call engine.wpress directly inside EXPECT_THROW.
        return failureMessageOf([&] { engine.wpress(archive, action, target); });
    }
};

// One row of the damaged-archive table: label names the test instance, bytes is the archive, and
// message is the exact failure text.
struct BadBackup {
    std::string label;
    std::string bytes;
    std::string message;
    // Unpack is the default because it runs the most checks; a row sets list or test only to show
    // that a check also applies there.
    ArchiveAction action = ArchiveAction::unpack;
    std::uintmax_t zeroTail = 0; // zero bytes appended to the file (sparse)
};

// Puts the JSON into a top-level package.json entry, which is where the reader looks for the
// settings that declare extras.
std::string settingsEntry(const std::string& json) {
    return wpressEntry({.name = "package.json", .content = json});
}

// The content "<?php echo 1;" is 13 bytes, which is the "13 Bytes" that the logs below expect for
// index.php.
const std::string indexEntry = wpressEntry({.name = "index.php", .content = "<?php echo 1;"});

// Notes on some rows. ZeroHeaderFirst puts the terminator first, so reading ends with no entries
// and the bytes after it are ignored. TruncatedHeader follows a complete entry with only the first
// 100 bytes of a second header. SettingsTooLarge declares 16,000,000 bytes and zeroTail really
// appends them, so the refusal comes from the size and not from missing content. ContentBeyondEnd
// declares 100 bytes but supplies 5. SettingsInFolder shows that a package.json below a prefix is
// checked too, even when only listing.
std::vector<BadBackup> badBackups() {
    return {
        {"EmptyFile", "", noEntries},
        {"ZeroHeaderFirst", wpressTerminator() + "anything", noEntries},
        {"TruncatedHeader", indexEntry + indexEntry.substr(0, 100), damagedHeader},
        {"EmptyName", wpressEntry({.name = "", .content = "x"}), invalidArchive},
        {"BlankName", wpressEntry({.name = " \t ", .content = "x"}), invalidArchive},
        {"SlashInName", wpressEntry({.name = "a/b", .content = "x"}), invalidArchive},
        {"BackslashInName", wpressEntry({.name = "a\\b", .content = "x"}), invalidArchive},
        {"SizeNotANumber", wpressEntry({.name = "a", .content = "x", .sizeText = "12abc"}), invalidArchive},
        {"NegativeSize", wpressEntry({.name = "a", .content = "x", .sizeText = "-1"}), invalidArchive},
        {"EmptySize", wpressEntry({.name = "a", .content = "", .sizeText = ""}), invalidArchive},
        {"ClimbingPrefix", wpressEntry({.name = "a", .prefix = "../x", .content = "x"}), unsafePath},
        {"ClimbingThroughBackslashes", wpressEntry({.name = "a", .prefix = "w\\..\\..\\x", .content = "x"}),
         unsafePath},
        {"DrivePrefix", wpressEntry({.name = "a", .prefix = "C:", .content = "x"}), unsafePath},
        {"AbsolutePrefix", wpressEntry({.name = "passwd", .prefix = "/etc", .content = "x"}), unsafePath},
        {"ColonInName", wpressEntry({.name = "a:stream", .content = "x"}), unsafePath},
        {"NameIsTheTarget", wpressEntry({.name = ".", .content = "x"}), unsafePath},
        {"ClimbingName", wpressEntry({.name = "..", .prefix = "wp", .content = "x"}), unsafePath},
        {"ContentBeyondEnd", wpressEntry({.name = "a", .content = "short", .sizeText = "100"}), incomplete},
        {"SettingsTooLarge", wpressHeader("package.json", "16000000", ".", ""), settingsTooLarge,
         ArchiveAction::unpack, 16'000'000},
        {"SettingsEncryption", settingsEntry(R"({"Encryption": true})"), extras},
        {"SettingsGzip", settingsEntry(R"({"SiteURL": "x", "Compression": "gzip"})"), extras},
        {"SettingsObject", settingsEntry(R"({"compression": {}})"), extras},
        {"SettingsEncryptedOne", settingsEntry(R"({"Encrypted": 1})"), extras},
        {"SettingsInFolder",
         wpressEntry({.name = "package.json", .prefix = "x", .content = R"({"encrypted":"yes"})"}), extras,
         ArchiveAction::list},
        {"WrongCrc", wpressEntry({.name = "wp-config.php", .content = "<?php", .checksumField = "deadbeef"}),
         "WPRESS-Prüfsumme stimmt nicht: wp-config.php"},
        {"WrongCrcWhileTesting",
         wpressEntry({.name = "a.txt", .prefix = "wp", .content = "abc", .checksumField = "DEADBEEF"}),
         "WPRESS-Prüfsumme stimmt nicht: wp/a.txt", ArchiveAction::test},
        {"DuplicatePath", indexEntry + indexEntry, duplicate},
    };
}

// Makes gtest print a parameter by its label instead of dumping its raw bytes into the output.
void PrintTo(const BadBackup& backup, std::ostream* out) {
    *out << backup.label;
}

class WpressBadBackupTest : public WpressReaderTest, public ::testing::WithParamInterface<BadBackup> {};

TEST_P(WpressBadBackupTest, FailsWithItsMessageAndWritesNothingOutsideTheTarget) {
    write(GetParam().bytes);
    // Extends the file with zero bytes; with zeroTail at 0 the size stays as written.
    fs::resize_file(archive, fs::file_size(archive) + GetParam().zeroTail);
    EXPECT_EQ(failureOf(GetParam().action), GetParam().message);
    // Whatever the failure, the sandbox may hold only the archive itself and items under the
    // target folder.
    for (const std::string& item : tree(sandbox.path())) {
        EXPECT_TRUE(item == "backup.wpress" || item.starts_with("out")) << item;
    }
}

// The label becomes the test name, so every label must be unique and usable as a gtest name.
INSTANTIATE_TEST_SUITE_P(Table, WpressBadBackupTest, ::testing::ValuesIn(badBackups()),
                         [](const auto& test) { return test.param.label; });

TEST_F(WpressReaderTest, HeaderCutShortFailsAfterTheEarlierEntriesWereHandled) {
    // The first entry is complete, and only the second header is cut after 100 bytes.
    write(indexEntry + indexEntry.substr(0, 100));
    EXPECT_EQ(failureOf(ArchiveAction::unpack), damagedHeader);
    // The first entry was logged and written before the damaged header was reached, so a failure
    // does not undo earlier output.
    EXPECT_EQ(recorder.log(), "index.php · 13 Bytes\n");
    EXPECT_EQ(readFile(target / "index.php"), "<?php echo 1;");
}

TEST_F(WpressReaderTest, OversizeContentIsRefusedBeforeTheEntryIsReported) {
    // big.sql declares 4 bytes but only "abc" (3 bytes) follows, so its size runs past the end of
    // the file.
    write(indexEntry + wpressEntry({.name = "big.sql", .content = "abc", .sizeText = "4"}));
    EXPECT_EQ(failureOf(ArchiveAction::list), incomplete);
    // The size is checked before the row and log line for big.sql, so only index.php appears.
    EXPECT_EQ(recorder.log(), "index.php · 13 Bytes\n");
    ASSERT_EQ(recorder.rows.size(), 1u);
}

TEST_F(WpressReaderTest, ChecksIndependentOfTheActionAreSkippedWhereTheyDoNotApply) {
    // A listing reads no contents and creates nothing, so it neither verifies
    // checksums nor meets duplicates or the target itself.
    write(indexEntry + indexEntry +
          wpressEntry({.name = "x", .content = "abc", .checksumField = "00000000"}) +
          wpressEntry({.name = ".", .content = ""}));
    // The duplicate index.php, the zero checksum on x and the name "." would each fail an unpack,
    // but a listing accepts all of them.
    EXPECT_EQ(failureOf(ArchiveAction::list), noFailure);
    EXPECT_EQ(recorder.rows.size(), 4u);
    // The summary line counts every entry listed, 4 here, and comes after the per-entry lines.
    EXPECT_TRUE(recorder.log().ends_with("\n4 WPRESS-Einträge gelesen.\n"));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(WpressReaderTest, TestingABackupWithADuplicatePathSucceeds) {
    write(indexEntry + indexEntry);
    // The test action reads and verifies contents but creates no files, so the repeated path is
    // never found as an existing item.
    EXPECT_EQ(failureOf(ArchiveAction::test), noFailure);
    EXPECT_EQ(recorder.log(), "index.php · 13 Bytes\nindex.php · 13 Bytes\n2 WPRESS-Einträge gelesen.\n");
    // The same archive and target are used again; the test run left the target empty, so unpack
    // writes the first index.php and then fails on the second.
    EXPECT_EQ(failureOf(ArchiveAction::unpack), duplicate);
}

TEST_F(WpressReaderTest, WrongChecksumFailsAfterTheFileWasWrittenCompletely) {
    // 3,000,000 bytes of seeded random content, large enough to need several reads.
    const std::string content = randomBytes(3'000'000, 7);
    write(wpressEntry(
        {.name = "dump.sql", .prefix = "database", .content = content, .checksumField = "0badf00d"}));
    EXPECT_EQ(failureOf(ArchiveAction::unpack), "WPRESS-Prüfsumme stimmt nicht: database/dump.sql");
    // The checksum is compared only after the whole content was written, so the wrong checksum
    // leaves a complete file in place.
    EXPECT_EQ(readFile(target / "database/dump.sql"), content);
}

// A backup of the usual shape: settings, nested folders with backslashes and
// double slashes, a multi-chunk file, an empty file, a non-ASCII name,
// checksums in both letter cases and entries without a usable checksum.
class WpressGoodBackupTest : public WpressReaderTest {
protected:
    // path is the name as the reader reports it; location is where the file lands, which differs
    // for "a//b", stored as a/b.
    struct Expected {
        std::string path;
        std::string location; // below the target
        std::string content;
    };
    std::vector<Expected> expected;

    void SetUp() override {
        // 3,145,745 bytes, and the only entry here that carries a valid checksum, so verification
        // runs over the full multi-read content.
        const std::string big = randomBytes(3 * 1024 * 1024 + 17, 1);
        // Each extras key has a value that counts as off, so the settings pass the extras check
        // despite naming compression and encryption.
        const std::string settings = R"({"SiteURL":"https://example.org","Encrypted":false,"compression":"",)"
                                     R"("Compression":null,"Encryption":"None","encrypted":"0"})";
        std::string bytes;
        bytes += wpressEntry({.name = "package.json", .content = settings});
        bytes += wpressEntry({.name = "index.php", .content = "<?php echo 1;"});
        bytes += wpressEntry({.name = "a.jpg",
                              .prefix = "wp-content\\uploads",
                              .content = big,
                              .checksumField = crc32Hex(big, true)});
        bytes += wpressEntry({.name = "leer.txt", .prefix = "wp-content/plugins", .content = ""});
        bytes += wpressEntry({.name = "Größe Übersicht.txt", .prefix = "wp-content/uploads", .content = "ä"});
        bytes += wpressEntry({.name = "c.txt", .prefix = "a//b", .content = "double"});
        // A field of eight NUL bytes and, next, a seven-character field padded with a space; the
        // extraction test expects both entries to be written with their content as given.
        bytes += wpressEntry({.name = "zeros.txt", .content = "abc", .checksumField = std::string(8, '\0')});
        bytes += wpressEntry({.name = "seven.txt", .content = "abc", .checksumField = "1234567 "});
        // After the terminator nothing more is read, so the trailing text never becomes an entry.
        bytes += wpressTerminator() + "trailing bytes that are never read";
        write(bytes);
        // Kept in archive order, because expectedLog and the row checks compare in that order.
        expected = {
            {"package.json", "package.json", settings},
            {"index.php", "index.php", "<?php echo 1;"},
            {"wp-content/uploads/a.jpg", "wp-content/uploads/a.jpg", big},
            {"wp-content/plugins/leer.txt", "wp-content/plugins/leer.txt", ""},
            {"wp-content/uploads/Größe Übersicht.txt", "wp-content/uploads/Größe Übersicht.txt", "ä"},
            {"a//b/c.txt", "a/b/c.txt", "double"},
            {"zeros.txt", "zeros.txt", "abc"},
            {"seven.txt", "seven.txt", "abc"},
        };
    }

    // Builds one line per entry from the byte size of its content, e.g. "ä" is two UTF-8 bytes,
    // giving "wp-content/uploads/Größe Übersicht.txt · 2 Bytes", and then "8 WPRESS-Einträge
    // gelesen." for the eight entries.
    std::string expectedLog() const {
        std::string log;
        for (const Expected& entry : expected) {
            log += entry.path + " · " + std::to_string(entry.content.size()) + " Bytes\n";
        }
        return log + std::to_string(expected.size()) + " WPRESS-Einträge gelesen.\n";
    }
};

TEST_F(WpressGoodBackupTest, UnpackExtractsEveryEntryByteForByte) {
    ASSERT_EQ(failureOf(ArchiveAction::unpack), noFailure);
    for (const Expected& entry : expected) {
        EXPECT_EQ(readFile(target / entry.location), entry.content) << entry.path;
    }
    // The five folders are wp-content, wp-content/uploads, wp-content/plugins, a and a/b.
    EXPECT_EQ(tree(target).size(), 13u); // 8 files and 5 folders
    EXPECT_EQ(recorder.log(), expectedLog());
}

TEST_F(WpressGoodBackupTest, ListReportsEveryEntryAsARowWithoutWriting) {
    ASSERT_EQ(failureOf(ArchiveAction::list), noFailure);
    ASSERT_EQ(recorder.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ArchiveEntry& row = recorder.rows[i];
        EXPECT_EQ(row.path, expected[i].path);
        EXPECT_FALSE(row.isDirectory);
        EXPECT_EQ(row.size, expected[i].content.size());
        // The reader reports no modification time for WPRESS entries.
        EXPECT_EQ(row.modified, "");
        EXPECT_FALSE(row.id.empty());
    }
    // Ids must be non-empty and must differ at least between the first two rows.
    EXPECT_NE(recorder.rows[0].id, recorder.rows[1].id);
    EXPECT_EQ(recorder.log(), expectedLog());
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(WpressGoodBackupTest, TestReadsEverythingAndWritesNothing) {
    // The target is created beforehand so that the empty tree below shows nothing was written,
    // rather than that the folder is missing.
    fs::create_directory(target);
    ASSERT_EQ(failureOf(ArchiveAction::test), noFailure);
    EXPECT_TRUE(tree(target).empty());
    EXPECT_EQ(recorder.log(), expectedLog());
    EXPECT_TRUE(recorder.rows.size() == expected.size());
}

TEST_F(WpressGoodBackupTest, UnpackWithoutCatalogCallbackStillLogsEveryEntry) {
    // Without the catalog callback, unpacking must still emit every log line and the summary.
    engine.catalogEntry = nullptr;
    ASSERT_EQ(failureOf(ArchiveAction::unpack), noFailure);
    EXPECT_EQ(recorder.log(), expectedLog());
}

TEST_F(WpressReaderTest, LinksInTheTargetAreNeverFollowed) {
    const fs::path outside = sandbox / "outside";
    fs::create_directories(outside);
    writeFile(outside / "victim.txt", "keep");
    fs::create_directories(target);
    // A directory link, a file link and a dangling link inside the target, all pointing at or into
    // outside.
    fs::create_directory_symlink(outside, target / "folder");
    fs::create_symlink(outside / "victim.txt", target / "file.txt");
    fs::create_symlink(outside / "new.txt", target / "dangling.txt");

    // An existing leaf link counts as an existing item, even a dangling one.
    for (const char* name : {"file.txt", "dangling.txt"}) {
        write(wpressEntry({.name = name, .content = "evil"}));
        // Both names already exist as links in the target, so unpacking fails with duplicate
        // instead of writing through the link.
        EXPECT_EQ(failureOf(ArchiveAction::unpack), duplicate) << name;
    }
    // A link where a folder belongs is a file-system error, not a way out.
    write(wpressEntry({.name = "evil.txt", .prefix = "folder/sub", .content = "evil"}));
    // Creating folder/sub would have to pass through the folder link; the engine throws a
    // filesystem_error instead of going on through it.
    EXPECT_THROW(engine.wpress(archive, ArchiveAction::unpack, target), fs::filesystem_error);

    // outside must still hold only the original file with its original content.
    EXPECT_EQ(tree(outside), std::vector<std::string>{"victim.txt"});
    EXPECT_EQ(readFile(outside / "victim.txt"), "keep");
}

TEST_F(WpressReaderTest, FileWhereAFolderBelongsIsAFileSystemError) {
    write(wpressEntry({.name = "wp-content", .content = "x"}) +
          wpressEntry({.name = "a.txt", .prefix = "wp-content", .content = "y"}));
    // The second entry needs wp-content as a folder, but the first entry already created it as a
    // file.
    EXPECT_THROW(engine.wpress(archive, ArchiveAction::unpack, target), fs::filesystem_error);
    // The file from the first entry stays in place after the failure.
    EXPECT_EQ(readFile(target / "wp-content"), "x");
}

TEST_F(WpressReaderTest, MissingArchiveIsAFileSystemError) {
    // No archive file was written, so opening it throws instead of producing a failure message.
    EXPECT_THROW(engine.wpress(archive, ArchiveAction::list, target), fs::filesystem_error);
}

TEST_F(WpressReaderTest, CancelBeforeTheFirstEntryReadsNothing) {
    write(indexEntry);
    // Cancelling before the call still takes effect when wpress starts.
    engine.cancel();
    EXPECT_EQ(failureOf(ArchiveAction::unpack), cancelled);
    // Not even a log line is emitted, and the target is never created.
    EXPECT_TRUE(recorder.emitted.empty());
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(WpressReaderTest, CancelStopsBeforeTheNextChunkAndLeavesThePartialFile) {
    write(wpressEntry({.name = "dump.sql", .content = randomBytes(2'500'000, 3)}) + indexEntry);
    // Emits the line and cancels at once, so cancellation is requested right after the first
    // entry's log line.
    engine.emit = [this](std::string_view line) {
        recorder.emitted.emplace_back(line);
        engine.cancel();
    };
    EXPECT_EQ(failureOf(ArchiveAction::unpack), cancelled);
    // The cancel check comes before the first content chunk, so dump.sql is logged and created and
    // index.php is never reached.
    EXPECT_EQ(recorder.log(), "dump.sql · 2500000 Bytes\n");
    EXPECT_EQ(tree(target), std::vector<std::string>{"dump.sql"});
    // The output file exists but holds none of its 2,500,000 bytes.
    EXPECT_EQ(fs::file_size(target / "dump.sql"), 0u);
}

} // namespace
