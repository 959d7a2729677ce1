// What start() checks and sets up before anything runs.
#include "QueueRunSupport.h"

#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <unistd.h>

namespace loomia::test {
namespace {

using QueueRunStart = QueueRunTest;

// The exact error start() sets for every volume size below that it rejects.
constexpr const char* invalidSize = "Bitte eine gültige ganze Teilgröße größer als 0 eingeben.";
constexpr const char* insideSource = "Bitte das Archiv außerhalb des ausgewählten Quellordners speichern.";

// Without files, start() does nothing. While busy, a second start() leaves the running engine and
// the queue untouched.
TEST_F(QueueRunStart, DoesNothingWithoutFilesOrWhileBusy) {
    ArchiveModel& m = model();
    m.mode.set(Mode::list);
    m.start();
    EXPECT_FALSE(m.busy.get());
    EXPECT_TRUE(m.queue.get().empty());
    EXPECT_FALSE(m.error.get());

    m.files.set({make7z(work / "a.7z", {{"a.txt", "eins"}})});
    m.start();
    ASSERT_TRUE(m.busy.get());
    const auto engine = m.runningEngine();
    // The change of files during a run must not reach the queue that is already running.
    m.files.set({work / "anderes.7z"});
    m.start();
    EXPECT_EQ(m.runningEngine(), engine) << "a second start while busy changes nothing";
    EXPECT_EQ(m.queue.get().size(), 1U);
    EXPECT_EQ(m.queue.get()[0].archive, work / "a.7z");
    runToEnd();
}

// model(nullopt) builds the model without any resource folder.
TEST_F(QueueRunStart, MissingResourceFolderStartsNothing) {
    ArchiveModel& m = model(std::nullopt);
    m.mode.set(Mode::list);
    m.files.set({work / "a.7z"});
    m.start();
    EXPECT_EQ(m.error.get(), "Programmdateien fehlen.");
    EXPECT_TRUE(m.queue.get().empty());
    EXPECT_FALSE(m.busy.get());
    EXPECT_FALSE(m.runningEngine());
}

// The volume-size rules themselves are covered with the queue rules; here
// only that start() applies them, and only to formats that split.
TEST_F(QueueRunStart, VolumeSizeIsCheckedBeforeAnythingRuns) {
    ArchiveModel& m = model();
    writeFile(work / "in.txt", "Inhalt");
    m.files.set({work / "in.txt"});
    m.packDestination.set(folder("ziel"));
    m.split.set("Eigene Größe");
    // Zero, a leading space and a fraction are each rejected, and nothing is queued for any of
    // them.
    for (const char* size : {"0", " 5", "12.5"}) {
        m.format.set(ArchiveFormat::seven);
        m.customSize.set(size);
        m.start();
        EXPECT_EQ(m.error.get(), invalidSize) << size;
        EXPECT_FALSE(m.busy.get());
        EXPECT_TRUE(m.queue.get().empty());
    }
    // customSize still holds "12.5" from the loop. TAR starts anyway, because start() checks the
    // size only for formats that split.
    m.format.set(ArchiveFormat::tar);
    m.start();
    EXPECT_FALSE(m.error.get()) << "TAR ignores the split setting";
    EXPECT_EQ(m.queue.get().size(), 1U);
    runToEnd();
}

// The ZIP packer refuses a password with letters outside ASCII only once
// it runs, and then as a bare "code 2": start() says why before anything
// runs.  7Z takes such a password, and ZIP takes an ASCII one.
TEST_F(QueueRunStart, ZipPasswordsMustBeAscii) {
    ArchiveModel& m = model();
    writeFile(work / "in.txt", "Inhalt");
    m.files.set({work / "in.txt"});
    m.packDestination.set(folder("ziel"));
    m.format.set(ArchiveFormat::zip);
    m.password.set("Grüße");
    m.start();
    EXPECT_EQ(m.error.get(),
              "ZIP-Passwörter dürfen nur ASCII-Zeichen enthalten: Buchstaben ohne Umlaute, Ziffern und "
              "Satzzeichen.");
    EXPECT_FALSE(m.busy.get());
    EXPECT_TRUE(m.queue.get().empty());
    // errorMessage() renders the stored error in the current language, so switching to English
    // afterwards gives the English text without another start().
    m.language.set("en");
    EXPECT_EQ(m.errorMessage(),
              "ZIP passwords may contain ASCII characters only: letters without accents, digits and "
              "punctuation.");
    // Each case runs to the end, which also frees the model for the next start().
    for (const auto& [format, password] :
         {std::pair{ArchiveFormat::seven, "Grüße"}, std::pair{ArchiveFormat::zip, "Gruesse"}}) {
        m.format.set(format);
        m.password.set(password);
        m.start();
        EXPECT_FALSE(m.error.get()) << password;
        runToEnd();
        EXPECT_EQ(m.status.get(), "Erfolgreich abgeschlossen") << password << '\n' << m.log.get();
    }
}

TEST_F(QueueRunStart, PackingNeedsADestinationOutsideTheSourceFolders) {
    ArchiveModel& m = model();
    const Path source = folder("a/b");
    writeFile(source / "datei.txt", "Inhalt");
    const Path inner = folder("a/b/innen");
    // A link to the inner folder, so the check below has to resolve links and not just compare
    // path strings.
    std::filesystem::create_directory_symlink(inner, work / "verweis");
    m.format.set(ArchiveFormat::zip);
    m.files.set({source});

    // No destination has been set yet, so start() reports that first.
    m.start();
    EXPECT_EQ(m.error.get(), "Bitte zuerst einen Zielordner auswählen.");

    for (const Path& destination : {inner, work / "verweis"}) {
        m.packDestination.set(destination);
        m.start();
        EXPECT_EQ(m.error.get(), insideSource) << destination;
        EXPECT_TRUE(m.queue.get().empty());
    }

    // "/a/bc" only begins with the characters of "/a/b".
    m.packDestination.set(folder("a/bc"));
    m.start();
    EXPECT_FALSE(m.error.get());
    ASSERT_EQ(m.queue.get().size(), 1U);
    // A folder source is named after the folder itself, here "b".
    EXPECT_EQ(m.currentArchive.get(), "b");
    EXPECT_EQ(m.status.get(), "Packen läuft …");
    EXPECT_TRUE(m.compactMode.get());
    runToEnd();
}

// a.part2.rar is a later volume of a.part1.rar and is dropped at start. Every file holds plain
// text, so both remaining items fail.
TEST_F(QueueRunStart, UnpackingTakesFirstVolumesAndFailuresBecomeTheNextFiles) {
    ArchiveModel& m = model();
    for (const char* name : {"a.part1.rar", "a.part2.rar", "b.zip"}) {
        writeFile(work / name, "kein Archiv");
    }
    m.mode.set(Mode::unpack);
    m.files.set({work / "a.part1.rar", work / "a.part2.rar", work / "b.zip"});

    m.start();
    EXPECT_EQ(m.error.get(), "Bitte zuerst einen Zielordner auswählen.");
    m.unpackDestination.set(folder("ziel"));
    m.start();
    const std::vector<Path> firsts{work / "a.part1.rar", work / "b.zip"};
    // start() rewrites the file list to the first volumes before anything runs.
    EXPECT_EQ(m.files.get(), firsts);
    ASSERT_EQ(m.queue.get().size(), 2U);
    EXPECT_EQ(m.queue.get()[1].archive, work / "b.zip");
    EXPECT_EQ(m.totalArchives.get(), 2);
    EXPECT_EQ(m.status.get(), "Entpacken läuft …");

    runToEnd();
    EXPECT_EQ(m.status.get(), "Vorgang fehlgeschlagen");
    // With more than one failure, the error points to the log instead of repeating any single
    // item's message.
    EXPECT_EQ(m.error.get(), "Einige Archive konnten nicht entpackt werden. Details stehen im Protokoll.");
    // Every item failed, so the list of failures is the same as the list of first volumes.
    EXPECT_EQ(m.files.get(), firsts);
    EXPECT_EQ(itemHistories(),
              (std::vector<std::vector<State>>{{State::waiting, State::running, State::failed},
                                               {State::waiting, State::running, State::failed}}));
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_NE(m.log.get().find("\nb.zip\n"), std::string::npos) << m.log.get();
}

// Relative paths are dropped. Since nothing is left, nothing runs and the list ends up empty.
TEST_F(QueueRunStart, UnpackingOnlyRelativePathsRunsNothing) {
    ArchiveModel& m = model();
    m.mode.set(Mode::unpack);
    m.unpackDestination.set(folder("ziel"));
    m.files.set({"relativ.7z"});
    m.start();
    EXPECT_TRUE(m.files.get().empty());
    EXPECT_FALSE(m.busy.get());
    EXPECT_TRUE(m.queue.get().empty());
}

TEST_F(QueueRunStart, UnreadableInputOpensTheAccessPrompt) {
    if (loomia::test::rerunAsUnprivilegedUser()) {
        return; // root may read and write anything
    }
    ArchiveModel& m = model();
    writeFile(work / "gesperrt.7z", "x");
    // With no permissions the file cannot be read, but only by a user other than root.
    std::filesystem::permissions(work / "gesperrt.7z", std::filesystem::perms::none);
    m.mode.set(Mode::test);
    m.files.set({work / "gesperrt.7z"});
    m.start();
    // An unreadable input shows one alert instead of an error, and no run starts.
    EXPECT_EQ(harness.alerts.shown.size(), 1U);
    EXPECT_FALSE(m.error.get());
    EXPECT_FALSE(m.busy.get());
}

} // namespace
} // namespace loomia::test
