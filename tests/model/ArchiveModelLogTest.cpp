/*
 * Tests the model's job log: how appended text is cleaned, translated and masked, how the log is
 * cut at its limit, how the last log is restored at start-up and written back, and how remember,
 * clear, save and the default location behave. Most tests build fresh harness models, and a second
 * model made from the same harness reads the log file that the first one remembered. The tests
 * that use `XDG_DATA_HOME`, `HOME` or `TZ` set them in the live process and unset them at the end.
 */
#include "support/ModelHarness.h"

#include "engine/text/Utf8.h"
#include "model/Graphemes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

using namespace loomia;
using loomia::test::ModelHarness;
using loomia::test::readFile;
using loomia::test::writeFile;
namespace fs = std::filesystem;

namespace {

// Returns the file's inode, or 0 when `stat` fails; comparing inodes before and after tells a file
// replaced by a new one apart from one left untouched.
ino_t inode(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A line the model removes from the log, both when appended and when it is restored from the file.
const std::string notice = "Evaluation copy. Please register.";

} // namespace

// Each case starts a new model whose log already holds one line, so the expected text is exactly
// what `appendLog` adds after it.
TEST(ArchiveModelLog, AppendCleansTranslatesAndMasks) {
    struct Case {
        const char* title;
        std::string language;
        std::string text;
        std::string secret;
        std::string logged;
    };
    // A masked password becomes four bullets whatever its length and matches only the same letter
    // case; carriage returns become line feeds, and backspaces are dropped without erasing the
    // text before them.
    const Case cases[] = {
        {"banner dropped", "de",
         "\n7-Zip (z) 26.02 (x64) : Copyright (c) 1999-2026 Igor Pavlov : 2026-06-25\n\nScanning\n", "",
         "\n\nScanning\n"},
        {"tool name German", "de", "Extracting from Unrar-Test.rar\n", "",
         "Extracting from Archivwerkzeug-Test.rar\n"},
        {"tool name English", "en", "Extracting from Unrar-Test.rar\n", "",
         "Extracting from Archive engine-Test.rar\n"},
        {"password masked everywhere", "de", "pw geheim in geheim.zip\n", "geheim",
         "pw \u2022\u2022\u2022\u2022 in \u2022\u2022\u2022\u2022.zip\n"},
        {"one-character password", "de", "x1x\n", "x", "\u2022\u2022\u2022\u20221\u2022\u2022\u2022\u2022\n"},
        {"other letter case stays", "de", "GEHEIM\n", "geheim", "GEHEIM\n"},
        {"progress carriage returns", "de", "50%\r60%\r70%\n", "", "50%\n60%\n70%\n"},
        {"backspaces removed", "de", "  5%\b\b\b\b 10%\n", "", "  5% 10%\n"},
        {"notice only", "de", notice + "\n", "", ""},
        {"translated line by line", "en", "\nBereit\nFertig\n", "", "\nReady\nFinished\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ModelHarness h;
        auto model = h.make();
        model->language.set(c.language);
        model->log.set("Anfang\n");
        model->appendLog(c.text, c.secret);
        EXPECT_EQ(model->log.get(), "Anfang\n" + c.logged);
    }
}

// Two appends give two `log` announcements, even though the second one adds nothing once the
// notice is removed.
TEST(ArchiveModelLog, AppendingAnnouncesTheLogOnce) {
    ModelHarness h;
    auto model = h.make();
    std::vector<std::string> seen;
    model->observers().observe([&](std::string_view property) { seen.emplace_back(property); });
    model->appendLog("a\n", "");
    model->appendLog(notice, "");
    EXPECT_EQ(seen, (std::vector<std::string>{"log", "log"}));
    EXPECT_EQ(model->log.get(), "a\n");
}

// Appends lines until the counted graphemes just exceed `JobLog::limit`, then expects the heading
// followed by the last `JobLog::kept` characters of everything written.
TEST(ArchiveModelLog, KeepsTheHeadingAndTheLast200000CharactersPastTheLimit) {
    ModelHarness h;
    auto model = h.make();
    model->log.set(ArchiveModel::heading);
    std::string everything = ArchiveModel::heading;
    // Lines end in a line feed and start with a letter, so their counts add up.
    std::size_t characters = graphemeCount(everything);
    for (int i = 0; characters <= JobLog::limit; ++i) {
        // Two-byte letters, so a byte-wise cut would split one.
        const std::string line = "Zeile äöü " + std::to_string(i) + "\n";
        model->appendLog(line, "");
        everything += line;
        characters += graphemeCount(line);
    }
    const std::string expected =
        ArchiveModel::heading + std::string(lastCharacters(everything, JobLog::kept));
    EXPECT_EQ(model->log.get(), expected);
    // The cut falls between characters, so the result stays valid UTF-8.
    EXPECT_TRUE(isValidUtf8(model->log.get()));

    // After a wholesale replacement the count starts again from that text.
    model->log.set(ArchiveModel::heading);
    model->appendLog(std::string(1000, 'x') + "\n", "");
    // 1001 bytes more (the thousand `x` characters and the line feed), with no cut, because the
    // count restarted from the heading.
    EXPECT_EQ(model->log.get().size(), ArchiveModel::heading.size() + 1001);
}

// Three start-ups: a stored log holding the notice is cleaned and written back as a new file, a
// clean one is left alone, and one that is not valid UTF-8 is neither loaded nor changed.
TEST(ArchiveModelLog, TheLastLogIsWrittenBackOnlyWhenCleaningChangedIt) {
    {
        ModelHarness h;
        fs::create_directories(h.logFile().parent_path());
        writeFile(h.logFile(), "eins\n" + notice + "\nzwei\n");
        const ino_t before = inode(h.logFile());
        auto model = h.make();
        EXPECT_EQ(model->log.get(), "eins\nzwei\n");
        EXPECT_EQ(readFile(h.logFile()), "eins\nzwei\n");
        // A new inode shows that the file was replaced, not rewritten in place.
        EXPECT_NE(inode(h.logFile()), before);
    }
    {
        ModelHarness h;
        fs::create_directories(h.logFile().parent_path());
        writeFile(h.logFile(), "eins\nzwei\n");
        const ino_t before = inode(h.logFile());
        auto model = h.make();
        EXPECT_EQ(model->log.get(), "eins\nzwei\n");
        EXPECT_EQ(inode(h.logFile()), before);
    }
    {
        ModelHarness h;
        fs::create_directories(h.logFile().parent_path());
        writeFile(h.logFile(), "kaputt \xff\xfe\n");
        auto model = h.make();
        EXPECT_EQ(model->log.get(), "");
        EXPECT_EQ(readFile(h.logFile()), "kaputt \xff\xfe\n");
    }
}

// `rememberLog` writes the log to the harness log file through a temporary file that must not
// remain.
TEST(ArchiveModelLog, RememberClearAndTheDefaultLocation) {
    ModelHarness h;
    auto model = h.make();
    model->appendLog("Zeile\n", "");
    model->rememberLog();
    EXPECT_EQ(readFile(h.logFile()), "Zeile\n");
    // The temporary file of the atomic write is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(h.logFile().parent_path()), fs::directory_iterator()), 1);
    // A model built later restores it.
    EXPECT_EQ(h.make()->log.get(), "Zeile\n");

    // While busy, `clearLog` changes neither the log nor the file.
    model->busy.set(true);
    model->clearLog();
    EXPECT_EQ(model->log.get(), "Zeile\n");
    EXPECT_TRUE(fs::exists(h.logFile()));
    model->busy.set(false);
    model->clearLog();
    EXPECT_EQ(model->log.get(), "");
    EXPECT_EQ(model->status.get(), "Protokoll gelöscht.");
    EXPECT_FALSE(fs::exists(h.logFile()));
    // Clearing a log that is already empty still sets the status again.
    model->status.set("Bereit");
    model->clearLog();
    EXPECT_EQ(model->status.get(), "Protokoll gelöscht.");

    // A log folder that cannot be made is ignored.
    writeFile(h.dir / "blocker", "");
    // The log path lies below a plain file, so its folder cannot be created; remembering must not
    // throw, and the log in memory stays.
    auto blocked =
        ArchiveModel::create(h.store, std::nullopt, h.dir / "blocker" / "sub" / "log.txt", h.services());
    blocked->appendLog("x\n", "");
    blocked->rememberLog();
    EXPECT_EQ(blocked->log.get(), "x\n");

    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    // An absolute `XDG_DATA_HOME` is used as the data folder; a relative one is ignored in favour
    // of `.local/share` under `HOME`.
    EXPECT_EQ(ArchiveModel::defaultLogURL(), fs::path("/data/home/app.vantly.loomia/Last-Protokoll.txt"));
    ::setenv("XDG_DATA_HOME", "relative", 1);
    const char* home = std::getenv("HOME");
    // Checked only when `HOME` is set and not empty.
    if (home && *home) {
        EXPECT_EQ(ArchiveModel::defaultLogURL(),
                  fs::path(home) / ".local/share/app.vantly.loomia/Last-Protokoll.txt");
    }
    ::unsetenv("XDG_DATA_HOME");
}

// `TZ` is fixed to UTC so that the name built from `h.now` does not depend on the machine's time
// zone.
TEST(ArchiveModelLog, SaveProposesADatedNameAndWritesTheCopy) {
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    ModelHarness h;
    h.now = std::chrono::system_clock::from_time_t(1789635907); // 2026-09-17 09:05:07 UTC
    // A saved unpack destination, which the save panel then starts in.
    h.store.set("unpackDestinationPath", (h.dir / "out").c_str());
    auto model = h.make();

    model->saveLog(); // empty log: no panel
    EXPECT_TRUE(h.dialogs.saved.empty());
    model->appendLog("Inhalt\n", "");
    // While busy, no save panel opens either.
    model->busy.set(true);
    model->saveLog();
    EXPECT_TRUE(h.dialogs.saved.empty());
    model->busy.set(false);

    model->mode.set(Mode::unpack);
    // A cancelled panel leaves the status as it was.
    model->saveLog(); // cancelled panel
    ASSERT_EQ(h.dialogs.saved.size(), 1u);
    const SavePanelOptions& asked = h.dialogs.saved[0];
    EXPECT_EQ(asked.proposedName, "Loomia-Protokoll-2026-09-17-090507.txt");
    EXPECT_EQ(asked.title, "Protokoll speichern");
    EXPECT_EQ(asked.prompt, "Speichern");
    EXPECT_TRUE(asked.plainTextOnly);
    EXPECT_TRUE(asked.createFolders);
    EXPECT_EQ(asked.startFolder, h.dir / "out");
    EXPECT_EQ(model->status.get(), "Bereit");

    model->language.set("en");
    h.dialogs.saveAnswers.push_back(h.dir / "copy.txt");
    model->saveLog();
    EXPECT_EQ(h.dialogs.saved.back().proposedName, "Loomia-Log-2026-09-17-090507.txt");
    EXPECT_EQ(h.dialogs.saved.back().title, "Save log");
    EXPECT_EQ(readFile(h.dir / "copy.txt"), "Inhalt\n");
    EXPECT_EQ(model->status.get(), "Protokoll gespeichert.");

    model->status.set("Bereit");
    // The `missing` folder does not exist, so writing fails; the system's error text goes into
    // `error`, and the status is unchanged.
    h.dialogs.saveAnswers.push_back(h.dir / "missing" / "copy.txt");
    model->saveLog();
    EXPECT_EQ(model->error.get(), "No such file or directory");
    EXPECT_EQ(model->status.get(), "Bereit");
    ::unsetenv("TZ");
    ::tzset();
}
