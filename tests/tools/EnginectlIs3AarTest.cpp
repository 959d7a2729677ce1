// InstallShield 3 and Apple Archives through the engine (enginectl): the
// engine's choice of tool, its reading of their listings, packing to AAR.
// While the engine's packing, reading or listing is not built yet these
// tests skip themselves.
#include "support/Is3Writer.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <map>
#include <regex>

namespace loomia::test {
namespace {

// One entry as enginectl lists it. Each field holds the raw text between the JSON quotes, escapes
// included.
struct Row {
    std::string path;
    bool dir = false;
    std::string size; // "null" or digits
    // Local date and time text, e.g. "2001-02-03 04:05:06".
    std::string modified;
};

struct EngineRun {
    std::string output;
    std::vector<Row> rows;
    // Every "emit" message joined without separators, so one find() searches them all.
    std::string emitted;
    // The last "error" message; a later one replaces an earlier one.
    std::string error;
    // True only when a line reads exactly {"ok":true}.
    bool ok = false;
};

// Runs enginectl and classifies each output line as row, emit, error or ok; lines of any other
// form are ignored.
EngineRun enginectl(const std::vector<std::string>& arguments) {
    const ProgramResult result = runProgram(LOOMIA_ENGINECTL, arguments);
    EngineRun run{.output = result.output, .rows = {}, .emitted = {}, .error = {}, .ok = false};
    // Needs exactly the fields id, path, dir, size and modified in this order, so a row printed
    // any other way is dropped, not reported. Captures keep JSON escapes: a quote in a path stays
    // \".
    static const std::regex row(
        R"re(^\{"row":\{"id":"[^"]*","path":"((?:[^"\\]|\\.)*)","dir":(true|false),"size":(null|[0-9]+),"modified":"((?:[^"\\]|\\.)*)"\}\}$)re");
    static const std::regex emit(R"re(^\{"emit":"((?:[^"\\]|\\.)*)"\}$)re");
    static const std::regex error(R"re(^\{"error":"((?:[^"\\]|\\.)*)"\}$)re");
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, row)) {
            // Size stays text, so "null" and "9" are compared as strings.
            run.rows.push_back({match[1], match[2] == "true", match[3], match[4]});
        } else if (std::regex_match(line, match, emit)) {
            run.emitted += match[1];
        } else if (std::regex_match(line, match, error)) {
            run.error = match[1];
        } else if (line == "{\"ok\":true}") {
            run.ok = true;
        }
    }
    return run;
}

// Formats a moment in local time in the shape of Row::modified, so the expectations hold in any
// time zone; 32 bytes hold the 19 characters.
std::string localText(std::time_t moment) {
    std::tm local{};
    ::localtime_r(&moment, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

void setTime(const std::filesystem::path& path, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::vector<Is3TestFile> installerFiles() {
    return {{.folder = "", .name = "SETUP.INI", .data = "[Setup]\r\n", .compressed = false},
            {.folder = "SYSTEM", .name = "DRIVER.DLL", .data = std::string(5000, 'd')}};
}

TEST(EnginectlIs3, ListsArchivesByExtensionOrSignature) {
    // "setup.bin" has no IS3 extension and must be recognized by its content; the other two names
    // try the extension in upper and lower case.
    for (const char* name : {"setup.bin", "DATA.IS3", "data.is3"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        writeFile(dir / name, buildIs3(installerFiles()));
        const EngineRun run = enginectl({"list", (dir / name).string()});
        ASSERT_TRUE(run.ok) << run.output;
        ASSERT_EQ(run.rows.size(), 2u) << run.output;
        EXPECT_EQ(run.rows[0].path, "SETUP.INI");
        EXPECT_EQ(run.rows[0].size, "9");
        EXPECT_EQ(run.rows[0].modified, "2001-02-03 04:05:06");
        EXPECT_FALSE(run.rows[0].dir);
        // The entry's folder and name are joined with "/".
        EXPECT_EQ(run.rows[1].path, "SYSTEM/DRIVER.DLL");
        EXPECT_EQ(run.rows[1].size, "5000");
    }
}

TEST(EnginectlIs3, UnpacksAndTests) {
    TempDir dir;
    writeFile(dir / "setup.bin", buildIs3(installerFiles()));
    EngineRun run = enginectl({"unpack", "--to", (dir / "out").string(), (dir / "setup.bin").string()});
    ASSERT_TRUE(run.ok) << run.output;
    EXPECT_EQ(readFile(dir / "out/SETUP.INI"), "[Setup]\r\n");
    EXPECT_EQ(readFile(dir / "out/SYSTEM/DRIVER.DLL"), std::string(5000, 'd'));

    run = enginectl({"test", (dir / "setup.bin").string()});
    EXPECT_TRUE(run.ok) << run.output;
    // Success of the test command is also checked through the engine's emitted completion message.
    EXPECT_NE(run.emitted.find("Archiv vollständig gelesen."), std::string::npos) << run.output;
}

TEST(EnginectlIs3, HostileArchiveFailsAndWritesNothingOutside) {
    TempDir dir;
    // "..\\.." is two parent steps written with backslashes. From a/b/out they would lead to
    // dir/a, so both dir/a and dir are checked below.
    writeFile(dir / "data.is3", buildIs3({{.folder = "..\\..", .name = "EVIL.TXT", .data = "x"}}));
    const EngineRun run =
        enginectl({"unpack", "--to", (dir / "a/b/out").string(), (dir / "data.is3").string()});
    // Unlike archive-reader, the engine fails the whole unpack on such an entry, with an error
    // line and an "unsafe path" message.
    EXPECT_FALSE(run.ok) << run.output;
    EXPECT_FALSE(run.error.empty()) << run.output;
    EXPECT_NE(run.emitted.find("unsafe path"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir / "EVIL.TXT"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a/EVIL.TXT"));
}

TEST(EnginectlAar, PackListTestAndUnpackGiveTheSameTree) {
    TempDir dir;
    writeFile(dir / "in/Fotos/a.jpg", "jpeg bytes");
    writeFile(dir / "in/Fotos/Urlaub/b.jpg", std::string(3000, 'b'));
    writeFile(dir / "in/notes.txt", "notes");
    setTime(dir / "in/Fotos/a.jpg", 1577934245);
    setTime(dir / "in/notes.txt", 1600000000);
    const auto archive = dir / "x.aar";

    // Packs a folder and a file, which appear under their own names, Fotos and notes.txt, with
    // Fotos' subfolder kept.
    EngineRun run = enginectl({"pack", "--format", "AAR", "--output", archive.string(),
                               (dir / "in/Fotos").string(), (dir / "in/notes.txt").string()});
    ASSERT_TRUE(run.ok) << run.output;

    run = enginectl({"list", archive.string()});
    ASSERT_TRUE(run.ok) << run.output;
    // Keyed by path, so duplicate paths would collapse; a count of 5 also shows the paths are
    // distinct.
    std::map<std::string, Row> rows;
    for (const Row& row : run.rows) {
        rows[row.path] = row;
    }
    ASSERT_EQ(rows.size(), 5u) << run.output; // Fotos, Fotos/Urlaub, two pictures, notes.txt
    EXPECT_TRUE(rows["Fotos"].dir);
    EXPECT_TRUE(rows["Fotos/Urlaub"].dir);
    EXPECT_FALSE(rows["Fotos/a.jpg"].dir);
    // "jpeg bytes" is 10 bytes long.
    EXPECT_EQ(rows["Fotos/a.jpg"].size, "10");
    EXPECT_EQ(rows["Fotos/a.jpg"].modified, localText(1577934245));
    EXPECT_EQ(rows["Fotos/Urlaub/b.jpg"].size, "3000");
    EXPECT_EQ(rows["notes.txt"].modified, localText(1600000000));

    run = enginectl({"test", archive.string()});
    EXPECT_TRUE(run.ok) << run.output;

    run = enginectl({"unpack", "--to", (dir / "out").string(), archive.string()});
    ASSERT_TRUE(run.ok) << run.output;
    EXPECT_EQ(readFile(dir / "out/Fotos/a.jpg"), "jpeg bytes");
    EXPECT_EQ(readFile(dir / "out/Fotos/Urlaub/b.jpg"), std::string(3000, 'b'));
    EXPECT_EQ(readFile(dir / "out/notes.txt"), "notes");
}

TEST(EnginectlAar, AnAarStartingWithPkIsReadBy7Zip) {
    TempDir dir;
    writeFile(dir / "src/classes.jar", "not really a jar");
    writeFile(dir / "src/res/values.xml", "<resources/>");
    // A ZIP written by 7-Zip under a .aar name. Its "PK" start is the ZIP signature, and the
    // engine must hand the file to 7-Zip instead of reading it as an Apple Archive.
    const ProgramResult zipped =
        runProgram("/usr/bin/7zz", {"a", "-tzip", "-bd", (dir / "lib.aar").string(),
                                    (dir / "src/classes.jar").string(), (dir / "src/res").string()});
    ASSERT_EQ(zipped.status, 0) << zipped.output;
    ASSERT_EQ(readFile(dir / "lib.aar").substr(0, 2), "PK");

    EngineRun run = enginectl({"list", (dir / "lib.aar").string()});
    ASSERT_TRUE(run.ok) << run.output;
    EXPECT_NE(run.emitted.find("Archiveinträge gelesen."), std::string::npos)
        << run.output; // the 7-Zip branch
    std::vector<std::string> paths;
    for (const Row& row : run.rows) {
        paths.push_back(row.path);
    }
    // Sorted because order is not part of the expectation; "res" is a row of its own.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"classes.jar", "res", "res/values.xml"}));

    run = enginectl({"unpack", "--to", (dir / "out").string(), (dir / "lib.aar").string()});
    ASSERT_TRUE(run.ok) << run.output;
    EXPECT_EQ(readFile(dir / "out/res/values.xml"), "<resources/>");
}

TEST(EnginectlAar, DamagedHostileAndLzfseArchivesFail) {
    // Two bytes, low byte first; values must stay below 65536.
    auto u16 = [](std::size_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    // An entry is "AA01", a two-byte length and the fields. The length counts the 4-byte tag and
    // itself, hence 6 plus the fields. In "cut short" the fields take 9+2+5+4+2 = 22 bytes, so 28
    // is written.
    auto entry = [&](const std::string& fields) { return "AA01" + u16(6 + fields.size()) + fields; };
    const std::string evilPath = "../../evil.txt";
    struct Case {
        const char* name;
        std::string archive;
        const char* logged;
    };
    // "parent path" puts the 14-byte "../../evil.txt" in the path field. "cut short" writes 100
    // after DATA while only the five bytes "short" follow. The third input begins with "pbze" and
    // must be refused with a message naming LZFSE.
    const std::vector<Case> cases = {
        {"parent path", entry("TYP1FPATP" + u16(evilPath.size()) + evilPath + "DATA" + u16(1)) + "x",
         "unsafe path"},
        {"cut short", entry("TYP1FPATP" + u16(5) + "a.txt" + "DATA" + u16(100)) + "short", "cut short"},
        {"lzfse", std::string("pbze\0\0\0\0\0\x40\0\0", 12) + std::string(16, '\0'), "LZFSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir / "x.aar", c.archive);
        // From a/b/out, "../../evil.txt" would land at dir/a/evil.txt, which is checked along with
        // dir/evil.txt.
        const EngineRun run =
            enginectl({"unpack", "--to", (dir / "a/b/out").string(), (dir / "x.aar").string()});
        EXPECT_FALSE(run.ok) << run.output;
        EXPECT_NE(run.emitted.find(c.logged), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(dir / "a/evil.txt"));
        EXPECT_FALSE(std::filesystem::exists(dir / "evil.txt"));
    }
}

} // namespace
} // namespace loomia::test
