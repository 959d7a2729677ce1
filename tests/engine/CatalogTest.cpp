// ArchiveEngine::catalog: the five ways of listing, pinned with fake tools,
// and real listings of archives made here.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/text/Json.h"
#include "support/EngineRecorder.h"
#include "support/FailureMessage.h"
#include "support/FakeTool.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

using namespace loomia;
using namespace loomia::test;

namespace {

// A resource folder whose tools are fakes that record their calls.
struct FakeResources {
    // Members are initialised in declaration order, so dir exists before resources is derived from
    // it.
    TempDir dir;
    std::filesystem::path resources = dir / "res";
    // makeResourceFolders lays out the resource tree. tool() writes a fake into "Tools/shared",
    // while aa() writes one into "Tools/system".
    FakeResources() { makeResourceFolders(resources); }
    FakeTool tool(const std::string& name, const std::string& body) {
        return FakeTool(resources / "Tools/shared" / name, body);
    }
    FakeTool aa(const std::string& body) { return FakeTool(resources / "Tools/system/aa", body); }
};

// Prints text exactly (no shell interpretation of its contents).
std::string printing(const TempDir& dir, const std::string& name, const std::string& text) {
    // The text is put in a file and the fake runs cat on it. This way quotes, tabs, backslashes
    // and "\r" reach the engine byte for byte.
    writeFile(dir / name, text);
    return "cat '" + (dir / name).string() + "'";
}

// CPT is refused by its extension. The 7zz fake records no call, so the check comes before any
// tool is started.
TEST(Catalog, RefusesCptBeforeAnyTool) {
    FakeResources fake;
    const FakeTool sevenZip = fake.tool("7zz", "exit 0");
    ArchiveEngine engine(fake.resources);
    EXPECT_EQ(failureMessageOf([&] { engine.catalog(fake.dir / "ARCHIVE.CPT", ""); }),
              "Bei CPT ist in dieser Version nur Entpacken und Prüfen verfügbar.");
    EXPECT_TRUE(sevenZip.calls().empty());
}

TEST(Catalog, InstallShieldByExtensionOrSignature) {
    FakeResources fake;
    // The header line and "garbage line" yield no rows. The tab-separated line has a size that
    // does not fit, and its backslash becomes "/". The last line has a size and time but no name,
    // so it gives a row with an empty path. That makes three rows.
    const std::string listing = "unshieldv3 listing\n"
                                "SETUP.EXE      123 2001-02-03 04:05:06\n"
                                "DATA\\MY FILE.DAT\t99999999999999999999  1999-12-31 23:59\r\n"
                                "garbage line\n"
                                "  7 2001-02-03 04:05\n";
    const FakeTool unshield = fake.tool("unshieldv3", printing(fake.dir, "listing.txt", listing));
    const FakeTool sevenZip = fake.tool("7zz", "exit 0");
    // a.is3 is chosen by extension even though its content lacks the signature. data.z is chosen
    // by its leading bytes. Both must reach unshieldv3.
    writeFile(fake.dir / "a.is3", "not the signature");
    // The length 12 is given explicitly because the bytes contain a zero that would end a C string
    // early.
    writeFile(fake.dir / "data.z", std::string("\x13\x5D\x65\x8C\x3A\x01\x02\x00rest", 12));
    for (const char* name : {"a.is3", "data.z"}) {
        SCOPED_TRACE(name);
        ArchiveEngine engine(fake.resources);
        EngineRecorder recorder(engine);
        const std::vector<ArchiveEntry> rows = engine.catalog(fake.dir / name, "pw");
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].path, "SETUP.EXE");
        EXPECT_EQ(rows[0].size, 123u);
        EXPECT_EQ(rows[0].modified, "2001-02-03 04:05:06");
        EXPECT_EQ(rows[1].path, "DATA/MY FILE.DAT");
        EXPECT_EQ(rows[1].size, std::nullopt); // does not fit 64 bits
        EXPECT_EQ(rows[1].modified, "1999-12-31 23:59");
        EXPECT_EQ(rows[2].path, "");
        EXPECT_FALSE(rows[0].isDirectory);
        EXPECT_TRUE(recorder.emitted.empty());
        // The password "pw" was passed, yet the expected call carries no password argument.
        EXPECT_EQ(unshield.calls().back(),
                  (std::vector<std::string>{"list", "-v", (fake.dir / name).string()}));
    }
    EXPECT_TRUE(sevenZip.calls().empty());
}

TEST(Catalog, AppleArchiveJsonListing) {
    FakeResources fake;
    // Rows with an empty, missing or non-string PAT are dropped, leaving four. Only a TYP of
    // exactly "D" makes a folder. A DAT of -1 gives no size. The MTM 86400.75 becomes 1970-01-02
    // 00:00:00 in UTC with the fraction dropped, while "soon" gives no time.
    const std::string json = R"([
        {"PAT": "", "TYP": "F", "DAT": 1},
        {"TYP": "F"},
        {"PAT": 5},
        {"PAT": "Ordner", "TYP": "D", "DAT": 0},
        {"PAT": "Ordner/a.txt", "TYP": "F", "DAT": 12, "MTM": 86400.75},
        {"PAT": "b", "DAT": -1, "MTM": "soon"},
        {"PAT": "c", "TYP": "D\u00e9", "DAT": 18446744073709551615}
    ])";
    const FakeTool aa = fake.aa(printing(fake.dir, "list.json", json));
    writeFile(fake.dir / "x.aar", "AA01");
    ArchiveEngine engine(fake.resources);
    EngineRecorder recorder(engine);

    // TZ is set to UTC only around the call, so the epoch seconds format the same on every
    // machine. The old value, or its absence, is restored before any assertion runs.
    const char* zone = std::getenv("TZ");
    const std::string savedZone = zone ? zone : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::vector<ArchiveEntry> rows = engine.catalog(fake.dir / "x.aar", "");
    zone ? ::setenv("TZ", savedZone.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();

    ASSERT_EQ(rows.size(), 4u);
    // Each expectation reuses the row's own id, since ids are not pinned here. Only their
    // distinctness is checked below.
    EXPECT_EQ(rows[0], ArchiveEntry("Ordner", true, 0, "", rows[0].id));
    EXPECT_EQ(rows[1], ArchiveEntry("Ordner/a.txt", false, 12, "1970-01-02 00:00:00", rows[1].id));
    EXPECT_EQ(rows[2], ArchiveEntry("b", false, std::nullopt, "", rows[2].id));
    EXPECT_EQ(rows[3], ArchiveEntry("c", false, 18446744073709551615ULL, "", rows[3].id));
    EXPECT_NE(rows[0].id, rows[1].id);
    EXPECT_TRUE(recorder.emitted.empty());
    EXPECT_EQ(aa.calls().back(), (std::vector<std::string>{"list", "-list-format", "json", "-i",
                                                           (fake.dir / "x.aar").string()}));
}

TEST(Catalog, AppleArchiveOfAnotherShapeOrNoJson) {
    FakeResources fake;
    writeFile(fake.dir / "x.aar", "");
    // A JSON object instead of an array, or an array with a non-object element, ends in the
    // listing error. An empty array succeeds with no rows.
    for (const auto& [output, expected] : std::vector<std::pair<std::string, std::string>>{
             {R"({"PAT": "a"})", "Die Inhaltsliste konnte nicht gelesen werden."},
             {R"([{"PAT": "a"}, 3])", "Die Inhaltsliste konnte nicht gelesen werden."},
             {R"([])", noFailure}}) {
        const FakeTool aa = fake.aa(printing(fake.dir, "out.json", output));
        ArchiveEngine engine(fake.resources);
        EXPECT_EQ(failureMessageOf([&] { engine.catalog(fake.dir / "x.aar", ""); }), expected) << output;
    }
    // Output that is not JSON at all reaches the caller as JsonError, not as ArchiveFailure.
    const FakeTool broken = fake.aa("echo 'aa: cannot read'");
    ArchiveEngine engine(fake.resources);
    EXPECT_THROW(engine.catalog(fake.dir / "x.aar", ""), JsonError);
    // A missing file is the file system's error, before any tool runs.
    EXPECT_EQ(failureMessageOf([&] { engine.catalog(fake.dir / "missing.aar", ""); }),
              "Datei oder Ordner nicht gefunden.\n" + (fake.dir / "missing.aar").string());
}

TEST(Catalog, SevenZipListingWithPasswordOnStandardInput) {
    FakeResources fake;
    // Blank lines separate entries. The "Path = ." entry is skipped and "Folder = +" marks a
    // folder, so two rows remain, with ids numbered entry-0 and entry-1 in row order.
    const std::string listing = "Path = a.txt\nSize = 3\n\nPath = .\n\nPath = d\nFolder = +\n";
    // The fake copies its standard input to $FAKE_STDIN before printing, so the test can read what
    // the engine wrote there.
    const FakeTool sevenZip =
        fake.tool("7zz", "cat > \"$FAKE_STDIN\"\n" + printing(fake.dir, "listing.txt", listing));
    // Unlike x.aar below, android.aar gets this content and goes to 7zz rather than aa. The same
    // happens for a name without extension and for a multi-part RAR name.
    writeFile(fake.dir / "android.aar", "PK\x03\x04");
    for (const char* name : {"x.7z", "android.aar", "noextension", "x.part1.rar"}) {
        SCOPED_TRACE(name);
        sevenZip.clearStdin();
        ArchiveEngine engine(fake.resources);
        EngineRecorder recorder(engine);
        const std::vector<ArchiveEntry> rows = engine.catalog(fake.dir / name, "geheim");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], ArchiveEntry("a.txt", false, 3, "", "entry-0"));
        EXPECT_EQ(rows[1], ArchiveEntry("d", true, std::nullopt, "", "entry-1"));
        EXPECT_EQ(sevenZip.calls().back(),
                  (std::vector<std::string>{"l", "-slt", "-sccUTF-8", "--", (fake.dir / name).string()}));
        // The password arrives on standard input followed by a newline. The expected arguments
        // show it never appears on the command line.
        EXPECT_EQ(sevenZip.stdinText(), "geheim\n");
        EXPECT_EQ(recorder.emitted, (std::vector<std::string>{"2 Archiveinträge gelesen.\n"}));
    }
    // No password: "-p-" keeps 7zz from waiting for input.
    sevenZip.clearStdin();
    ArchiveEngine engine(fake.resources);
    engine.catalog(fake.dir / "x.zip", "");
    EXPECT_EQ(sevenZip.calls().back(), (std::vector<std::string>{"l", "-slt", "-sccUTF-8", "-p-", "--",
                                                                 (fake.dir / "x.zip").string()}));
    EXPECT_EQ(sevenZip.stdinText(), "");
}

TEST(Catalog, SevenZipEmptyListingAndFailure) {
    FakeResources fake;
    {
        // Output without any "Path =" line gives no rows, but the count message is still emitted,
        // with 0.
        const FakeTool sevenZip = fake.tool("7zz", "echo 'nothing here'");
        ArchiveEngine engine(fake.resources);
        EngineRecorder recorder(engine);
        EXPECT_TRUE(engine.catalog(fake.dir / "x.7z", "").empty());
        EXPECT_EQ(recorder.emitted, (std::vector<std::string>{"0 Archiveinträge gelesen.\n"}));
    }
    const FakeTool failing =
        fake.tool("7zz", "echo 'ERROR: x.7z : Can not open the file as archive'; exit 2");
    ArchiveEngine engine(fake.resources);
    EngineRecorder recorder(engine);
    // Exit code 2 turns into a fixed message carrying the code. The tool's own text goes only into
    // the log.
    EXPECT_EQ(failureMessageOf([&] { engine.catalog(fake.dir / "x.7z", ""); }),
              "Vorgang fehlgeschlagen (Code 2). Details stehen im Protokoll. Prüfe Passwort, Archivteile und "
              "freien "
              "Speicher.");
    EXPECT_NE(recorder.log().find("Can not open the file as archive"), std::string::npos);
}

// catalogEntry is the collector the read-based listings fill. After each failed read it must be
// empty again, and the collector set beforehand must never be called by catalog.
TEST(Catalog, ReadBasedListingClearsTheCollectorOnFailure) {
    FakeResources fake;
    ArchiveEngine engine(fake.resources);
    bool oldCollectorCalled = false;
    engine.catalogEntry = [&](const ArchiveEntry&) { oldCollectorCalled = true; };
    engine.cancel(); // every read fails at once
    for (const char* name : {"x.tar.gz", "x.WPRESS", "x.tzst", "x.cpgz"}) {
        EXPECT_ANY_THROW(engine.catalog(fake.dir / name, "")) << name;
        EXPECT_FALSE(engine.catalogEntry) << name;
    }
    EXPECT_FALSE(oldCollectorCalled);
}

// --- real tools ----------------------------------------------------------

RunOptions inFolder(const std::filesystem::path& folder) {
    RunOptions options;
    // The archives are made from "." inside the source folder, so their paths are relative to it.
    options.cwd = folder;
    options.capture = true;
    return options;
}

struct Tree {
    TempDir dir;
    std::filesystem::path source = dir / "Quelle";
    // The umlaut name checks non-ASCII paths. leer.bin is written empty, so a size of zero is
    // checked too.
    std::set<std::string> files{"eins.txt", "Ordner/zwei.txt", "Ordner/Tiefer/Grüße.txt", "Ordner/leer.bin"};
    std::set<std::string> folders{"Ordner", "Ordner/Tiefer"};
    Tree() {
        for (const std::string& file : files) {
            writeFile(source / file, file == "Ordner/leer.bin" ? "" : "Inhalt von " + file);
        }
    }
};

// The TAR reader's listing gives no sizes; the 7-Zip listing does.
void expectRowsMatch(const std::vector<ArchiveEntry>& rows, const Tree& tree, bool withFolders,
                     bool withSizes = true) {
    // Sets compare paths without regard to order. Folder rows skip the size check and are compared
    // only when withFolders is set.
    std::set<std::string> files;
    std::set<std::string> folders;
    for (const ArchiveEntry& row : rows) {
        if (row.isDirectory) {
            folders.insert(row.path);
            continue;
        }
        files.insert(row.path);
        // The expected size comes from the content written by Tree. For example, "eins.txt" holds
        // "Inhalt von eins.txt", which is 19 bytes.
        const std::string content = row.path == "Ordner/leer.bin" ? "" : "Inhalt von " + row.path;
        if (withSizes) {
            EXPECT_EQ(row.size, content.size()) << row.path;
        } else {
            EXPECT_EQ(row.size, std::nullopt) << row.path;
        }
    }
    EXPECT_EQ(files, tree.files);
    if (withFolders) {
        EXPECT_EQ(folders, tree.folders);
    }
}

TEST(CatalogLive, SevenZipAndZipArchivesListTheirFiles) {
    Tree tree;
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    EngineRecorder recorder(engine);
    // -mhe=on encrypts the names as well, so even listing a.7z needs the password. The zip is made
    // without one.
    engine.run(engine.tool("7zz"),
               {"a", "-t7z", "-mhe=on", "-pgeheim", "--", (tree.dir / "a.7z").string(), "."},
               inFolder(tree.source));
    engine.run(engine.tool("7zz"), {"a", "-tzip", "--", (tree.dir / "a.zip").string(), "."},
               inFolder(tree.source));

    const std::vector<ArchiveEntry> sevenRows = engine.catalog(tree.dir / "a.7z", "geheim");
    // Rows are numbered "entry-0", "entry-1" and so on by their position in the listing.
    expectRowsMatch(sevenRows, tree, true);
    for (std::size_t i = 0; i < sevenRows.size(); ++i) {
        EXPECT_EQ(sevenRows[i].id, "entry-" + std::to_string(i));
    }
    expectRowsMatch(engine.catalog(tree.dir / "a.zip", ""), tree, true);
    // The count of six is the four files plus the two folders.
    EXPECT_EQ(recorder.emitted.back(), "6 Archiveinträge gelesen.\n");
    // Encrypted names and a wrong password: 7zz's failure, unchanged.
    EXPECT_THROW(engine.catalog(tree.dir / "a.7z", "falsch"), ArchiveFailure);
}

TEST(CatalogLive, TarGzListsThroughTheReaders) {
    Tree tree;
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    // The tar is made from ".". The loop below checks that no "." row and no empty path survive in
    // the listing.
    engine.run(engine.systemTool(SystemTool::tar), {"-czf", (tree.dir / "a.tar.gz").string(), "--", "."},
               inFolder(tree.source));
    std::vector<ArchiveEntry> rows;
    const std::string failure = failureMessageOf([&] { rows = engine.catalog(tree.dir / "a.tar.gz", ""); });
    ASSERT_EQ(failure, noFailure);
    expectRowsMatch(rows, tree, false, false);
    // The collector is cleared after a successful read too, not only on failure.
    EXPECT_FALSE(engine.catalogEntry);
    for (const ArchiveEntry& row : rows) {
        EXPECT_NE(row.path, ".");
        EXPECT_FALSE(row.path.empty());
    }
}

// An ISO image with Rock Ridge names lists those: exact long names, an
// empty folder as a folder, a symbolic link, sizes; its Joliet names (cut
// to 64 characters, "*" replaced) are not what the contents show.
TEST(CatalogLive, RockRidgeImageListsItsOwnNames) {
    TempDir dir;
    const std::string longName = "Ein Name, der länger ist als vierundsechzig Zeichen: a*b?c;d.txt";
    writeFile(dir / "src" / longName, "lang\n");
    std::filesystem::create_directories(dir / "src/leer");
    std::filesystem::create_symlink(longName, dir / "src/link");
    // -R writes Rock Ridge names and -J writes Joliet names into the same image, so the reader has
    // to prefer the Rock Ridge ones.
    const std::string make = "xorriso -as mkisofs -quiet -R -J -o '" + (dir / "image.iso").string() + "' '" +
                             (dir / "src").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    std::set<std::string> shown;
    for (const ArchiveEntry& row : engine.catalog(dir / "image.iso", "")) {
        shown.insert(row.path + (row.isDirectory ? "/" : "") +
                     (row.size ? " " + std::to_string(*row.size) : ""));
    }
    // "lang\n" gives the size 5. The folder and the link show no size.
    EXPECT_EQ(shown, (std::set<std::string>{longName + " 5", "leer/", "link"}));
}

// One WPRESS entry: a 4,377-byte header, then the content.
std::string wpressEntry(const std::string& name, const std::string& prefix, const std::string& content) {
    // The header starts zero-filled. The name goes at offset 0, the size as decimal text at 255
    // and the prefix at 281, and every other byte stays zero.
    std::string header(4377, '\0');
    header.replace(0, name.size(), name);
    const std::string size = std::to_string(content.size());
    header.replace(255, size.size(), size);
    header.replace(281, prefix.size(), prefix);
    return header + content;
}

// Prefix "." keeps "eins.txt" at the top, while "Ordner" puts the second file at
// "Ordner/zwei.txt". The sizes 19 and 26 are the content lengths.
TEST(CatalogLive, WpressListsThroughItsReader) {
    TempDir dir;
    writeFile(dir / "site.wpress", wpressEntry("eins.txt", ".", "Inhalt von eins.txt") +
                                       wpressEntry("zwei.txt", "Ordner", "Inhalt von Ordner/zwei.txt"));
    ArchiveEngine engine(LOOMIA_TEST_RESOURCES);
    std::vector<ArchiveEntry> rows;
    const std::string failure = failureMessageOf([&] { rows = engine.catalog(dir / "site.wpress", ""); });
    ASSERT_EQ(failure, noFailure);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].path, "eins.txt");
    EXPECT_EQ(rows[0].size, 19u);
    EXPECT_EQ(rows[1].path, "Ordner/zwei.txt");
    EXPECT_EQ(rows[1].size, 26u);
    EXPECT_FALSE(engine.catalogEntry);
}

} // namespace
