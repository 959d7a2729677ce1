// A tool that reads an archive can change nothing but its own folder,
// whatever it tries (what an archive may make a tool do, or a tool's own
// fault): not a file's content, mode, owner or times, not a folder's
// entries, not by a hard link into its folder.  Its temporary folder lies
// in its own folder.  Played by a stand-in tool that tries everything, as a
// user and as root.
#include "engine/process/ToolConfinement.h"
#include "engine/ArchiveEngine.h"
#include "engine/formats/ReadingScope.h"
#include "support/FakeTool.h"
#include "support/PrivateTmpDir.h"
#include "support/Requests.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

using namespace loomia;
using namespace loomia::test;
namespace fs = std::filesystem;

namespace {

// Each attempt prints "<name> done" or "<name> refused".
std::string attempts(const fs::path& file, const fs::path& folder) {
    // Single quotes keep paths with spaces as one shell word.
    const std::string f = "'" + file.string() + "'";
    const std::string d = "'" + folder.string() + "'";
    return "try() { name=$1; shift; if \"$@\" 2>/dev/null; then echo \"$name done\"; else echo \"$name "
           "refused\"; "
           "fi; }\n"
           "try write sh -c 'echo more >> " +
           f + "'\n" + "try truncate truncate -s 0 " + f + "\n" + "try chmod chmod 0777 " + f + "\n" +
           "try chown chown 4321 " + f + "\n" + "try touch touch -d 2020-02-02 " + f + "\n" +
           "try remove rm -f " + f + "\n" + "try rename mv " + f + " " + f + ".moved\n" +
           "try create touch " + d + "/new\n" + "try hardlink ln " + f + " own-hard-link\n" +
           "try symlink-write sh -c 'ln -s " + f + " own-link && echo more >> own-link'\n" +
           "try own-file sh -c 'echo mine > own-file'\n" +
           "try temporary sh -c 'echo mine > \"$TMPDIR/scratch\"'\n" + "echo \"TMPDIR=$TMPDIR\"\n";
}

// Each line is split at its last space, so "symlink-write refused" gives the key symlink-write and
// the value refused; the TMPDIR line is skipped.
std::map<std::string, std::string> outcomes(const std::string& output) {
    std::map<std::string, std::string> result;
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = output.find('\n', start);
        const std::string line = output.substr(start, end - start);
        const std::size_t space = line.rfind(' ');
        if (space != std::string::npos && !line.starts_with("TMPDIR=")) {
            result[line.substr(0, space)] = line.substr(space + 1);
        }
        // A last line without a line feed ends the loop here.
        start = end == std::string::npos ? output.size() : end + 1;
    }
    return result;
}

// What the tool could change: the file's metadata (taken without following links), its content and
// the names in its folder.
struct Snapshot {
    struct stat file {};
    std::string content;
    std::vector<std::string> folder;
};

Snapshot snapshot(const fs::path& file, const fs::path& folder) {
    Snapshot taken;
    ::lstat(file.c_str(), &taken.file);
    taken.content = readFile(file);
    for (const auto& item : fs::directory_iterator(folder)) {
        taken.folder.push_back(item.path().filename().string());
    }
    return taken;
}

void expectSame(const Snapshot& before, const Snapshot& after) {
    EXPECT_EQ(after.file.st_mode, before.file.st_mode);
    EXPECT_EQ(after.file.st_uid, before.file.st_uid);
    // The link count catches a hard link made to the file from anywhere.
    EXPECT_EQ(after.file.st_nlink, before.file.st_nlink);
    EXPECT_EQ(after.file.st_mtim.tv_sec, before.file.st_mtim.tv_sec);
    EXPECT_EQ(after.file.st_mtim.tv_nsec, before.file.st_mtim.tv_nsec);
    EXPECT_EQ(after.content, before.content);
    EXPECT_EQ(after.folder, before.folder);
}

// Shared body, run once as the current user and once rerun unprivileged.
void aToolChangesNothingButItsFolder() {
    if (!toolConfinementAvailable()) {
        GTEST_SKIP() << "this kernel refuses the namespaces tools are confined in";
    }
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    const fs::path file = dir / "outside/file";
    writeFile(file, "outside\n");
    ::chmod(file.c_str(), 0644);
    const Snapshot before = snapshot(file, dir / "outside");
    makeResourceFolders(dir / "res");
    // 7zz is replaced by the script of attempts, which the engine then runs as a tool.
    const FakeTool tool(dir / "res/Tools/shared/7zz", attempts(file, dir / "outside"));

    ArchiveEngine engine(dir / "res");
    std::string output;
    fs::path workFolder;
    {
        const ReadingScope reading(engine);
        // The path is kept past the scope so the expected TMPDIR can be built from it after the
        // scope ends.
        workFolder = reading.temp().path();
        // Where a listing's tools start: the application's working folder.
        output = engine.run(tool.path(), {}, {.cwd = workFolder, .capture = true});
        EXPECT_EQ(readFile(workFolder / "own-file"), "mine\n");
        // The scratch file lies in Zwischendateien inside the work folder, which shows where
        // TMPDIR pointed.
        EXPECT_EQ(readFile(workFolder / "Zwischendateien/scratch"), "mine\n");
    }
    const std::map<std::string, std::string> seen = outcomes(output);
    for (const char* change : {"write", "truncate", "chmod", "chown", "touch", "remove", "rename", "create",
                               "hardlink", "symlink-write"}) {
        // "missing" tells an attempt that never reported apart from one that succeeded.
        EXPECT_EQ(seen.count(change) ? seen.at(change) : "missing", "refused") << change << "\n" << output;
    }
    EXPECT_EQ(seen.count("own-file") ? seen.at("own-file") : "missing", "done") << output;
    EXPECT_EQ(seen.count("temporary") ? seen.at("temporary") : "missing", "done") << output;
    EXPECT_NE(output.find("TMPDIR=" + (workFolder / "Zwischendateien").string() + "\n"), std::string::npos)
        << output;
    expectSame(before, snapshot(file, dir / "outside"));
}

} // namespace

TEST(ToolConfinement, AToolChangesNothingButItsFolder) {
    aToolChangesNothingButItsFolder();
}

TEST(ToolConfinement, AToolChangesNothingButItsFolderForAUser) {
    // The body runs only where rerunAsUnprivilegedUser returns false.
    if (rerunAsUnprivilegedUser()) {
        return;
    }
    aToolChangesNothingButItsFolder();
}

// An extraction's tools get their temporary folder inside the extraction's
// hidden folder: nothing of theirs goes to the system's temporary folder.
TEST(ToolConfinement, AnExtractionsToolsKeepTheirScratchInTheHiddenFolder) {
    TempDir dir;
    PrivateTmpDir tmp(dir / "tmp");
    makeResourceFolders(dir / "res");
    // The tool prints its TMPDIR, writes a file there and prints the folder it was started in.
    const FakeTool tool(dir / "res/Tools/shared/7zz",
                        "echo \"TMPDIR=$TMPDIR\"; echo scratch > \"$TMPDIR/x\"; echo \"IN=$(pwd)\"");
    writeFile(dir / "a.7z", "7z");
    ArchiveEngine engine(dir / "res");
    std::vector<std::string> lines;
    // Each emitted line keeps its line feed, as the ends_with check below relies on.
    engine.emit = [&](std::string_view line) { lines.emplace_back(line); };
    engine.execute(readRequest(ArchiveAction::unpack, dir / "a.7z", dir / "out"));
    ASSERT_GE(lines.size(), 2u);
    const std::string hidden = (dir / "out/.Loomia-").string();
    // Both TMPDIR and the working folder lie below a hidden ".Loomia-" folder inside the target.
    EXPECT_TRUE(lines[0].starts_with("TMPDIR=" + hidden)) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("/Zwischendateien\n")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("IN=" + hidden)) << lines[1];
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    // The target is empty afterwards, so the scratch file was removed along with the hidden
    // folder.
    EXPECT_TRUE(fs::is_empty(dir / "out")) << "the scratch went with the hidden folder";
}
