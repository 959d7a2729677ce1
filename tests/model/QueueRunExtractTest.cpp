// Queue runs with the real engine and tools on archives the tests make:
// progress through a queue of extractions, failures, listing and testing,
// and cancelling in the middle of a queue.
#include "QueueRunSupport.h"

#include "support/FakeTool.h"
#include "support/TempDir.h"

#include <fstream>

namespace loomia::test {
namespace {

using Path = QueueRunTest::Path;
using State = QueueRunTest::State;

// The real tools, but a 7zz that stalls on archives named "langsam" and
// writes its process id into pids (a pipe: it runs confined).
Path slowResources(const Path& root, const RecordPipe& pids);

// Adds a pipe that receives the process id of the stalling 7zz, and a helper that brings one
// unpack to the point where that tool is waiting.
class QueueRunExtract : public QueueRunTest {
protected:
    // What startSlowUnpack hands back, so a test can act on the model and then check whether the
    // stalled process is gone.
    struct SlowRun {
        ArchiveModel& model;
        pid_t tool; // the waiting 7zz
    };

    // Starts unpacking one archive with a 7zz that waits to be stopped.
    SlowRun startSlowUnpack() {
        // model() returns an existing model unchanged and ignores its argument, so this call must
        // be the test's first model() call for the stalling resource folder to take effect.
        ArchiveModel& m = model(slowResources(harness.dir / "langsam-resources", pids));
        m.mode.set(Mode::unpack);
        m.unpackDestination.set(folder("ziel"));
        m.files.set({make7z(work / "langsam.7z", {{"a.txt", "a"}})});
        m.start();
        // The script writes the pid followed by a newline, so a trailing '\n' means the whole
        // number has arrived. EXPECT instead of ASSERT because a fatal assertion cannot return a
        // value from this helper.
        EXPECT_TRUE(pumpUntil([&] { return pids.text().ends_with('\n'); })) << "the tool never started";
        // An empty record gives -1 instead of letting std::stoi throw.
        return {m, pids.text().empty() ? -1 : std::stoi(pids.text())};
    }

    // Built from harness.dir, which the base class has already set up before this member is
    // initialised.
    RecordPipe pids{harness.dir / "langsam.pid"};
};

// The status the model shows after any cancelled run, compared word for word.
constexpr const char* cancelledStatus = "Abgebrochen · unvollständige Ausgabedateien können vorhanden sein";

// The history of an item that started and ended in `last`. An item cancelled before it started
// skips running, as the cancel test below expects.
std::vector<State> ran(State last) {
    return {State::waiting, State::running, last};
}

// Each item should report progress only inside its own third of the overall fraction. For index 2,
// which is item 1, every recorded fraction must lie between 1/3 and 2/3, give or take 1e-9.
TEST_F(QueueRunExtract, QueueOfThreeRunsInOrderWithinEachItemsShareOfTheFraction) {
    ArchiveModel& m = model();
    const Path a = make7z(work / "eins.7z", {{"eins.txt", "1"}});
    const Path b = make7z(work / "zwei.7z", {{"zwei.txt", std::string(200000, 'z')}});
    const Path c = make7z(work / "drei.7z", {{"drei.txt", "3"}});
    const Path target = folder("ziel");
    m.mode.set(Mode::unpack);
    m.unpackDestination.set(target);
    m.files.set({a, b, c});
    int compactShown = 0;
    m.onShowCompact = [&] { ++compactShown; };

    m.start();
    // Checked right after start() returns: the compact window opened once, synchronously, for the
    // whole queue of three.
    EXPECT_EQ(compactShown, 1);
    runToEnd();

    EXPECT_EQ(itemHistories(), (std::vector<std::vector<State>>{ran(State::completed), ran(State::completed),
                                                                ran(State::completed)}));
    // Indices are one-based, so index 1 maps to the band from 0 to 1/3.
    for (const auto& [index, fraction] : fractions) {
        // An empty fraction means no measurable progress, so it has no band to check.
        if (fraction) {
            const double item = static_cast<double>(index - 1);
            EXPECT_GE(*fraction, item / 3 - 1e-9) << "item " << index;
            EXPECT_LE(*fraction, (item + 1) / 3 + 1e-9) << "item " << index;
        }
    }
    EXPECT_EQ(m.status.get(), "Erfolgreich abgeschlossen");
    EXPECT_EQ(m.fraction.get(), std::optional<double>(1.0));
    EXPECT_FALSE(m.error.get());
    EXPECT_EQ(finished, std::vector<bool>{true});
    // The 200000-byte entry checks that a larger file comes out complete, not only that a folder
    // was made.
    EXPECT_EQ(readFile(target / "zwei" / "zwei.txt"), std::string(200000, 'z'));
    // result is the output of the last item. Each output folder is named after its archive without
    // the extension.
    EXPECT_EQ(m.result.get(), std::optional<Path>(target / "drei"));
    EXPECT_EQ(m.queue.get()[0].output, std::optional<Path>(target / "eins"));
    EXPECT_EQ(m.files.get(), (std::vector<Path>{a, b, c})) << "files stay without the Trash setting";
    // The private TMPDIR set up by the fixture must hold no work folders once the run is over.
    EXPECT_EQ(countWorkFolders(), 0U);
    EXPECT_EQ(readFile(harness.logFile()), m.log.get()) << "the log is remembered";
}

// Both archives have the stem "daten", so the second output folder becomes "daten (2)" instead of
// mixing into the first one.
TEST_F(QueueRunExtract, SameArchiveNameFromTwoFoldersGetsTheNextFreeFolder) {
    ArchiveModel& m = model();
    const Path x = make7z(work / "x" / "daten.7z", {{"x.txt", "x"}});
    const Path y = make7z(work / "y" / "daten.7z", {{"y.txt", "y"}});
    const Path target = folder("ziel");
    m.mode.set(Mode::unpack);
    m.unpackDestination.set(target);
    m.files.set({x, y});
    m.start();
    runToEnd();
    EXPECT_EQ(m.queue.get()[0].output, std::optional<Path>(target / "daten"));
    EXPECT_EQ(m.queue.get()[1].output, std::optional<Path>(target / "daten (2)"));
    EXPECT_EQ(readFile(target / "daten (2)" / "y.txt"), "y");
}

// The middle file is plain text, so only it fails. The queue still runs the third item, and
// afterwards the file list keeps only the failed input.
TEST_F(QueueRunExtract, OneFailureOfThreeBecomesTheErrorAndTheOnlyFile) {
    ArchiveModel& m = model();
    const Path a = make7z(work / "eins.7z", {{"eins.txt", "1"}});
    const Path bad = work / "kaputt.7z";
    writeFile(bad, "kein Archiv, nur Text");
    const Path c = make7z(work / "drei.7z", {{"drei.txt", "3"}});
    m.mode.set(Mode::unpack);
    m.unpackDestination.set(folder("ziel"));
    m.files.set({a, bad, c});
    m.start();
    runToEnd();

    EXPECT_EQ(itemHistories(), (std::vector<std::vector<State>>{ran(State::completed), ran(State::failed),
                                                                ran(State::completed)}));
    const std::optional<std::string> message = m.queue.get()[1].message;
    ASSERT_TRUE(message);
    EXPECT_EQ(m.error.get(), message);
    EXPECT_EQ(m.status.get(), "Vorgang fehlgeschlagen");
    EXPECT_EQ(m.files.get(), std::vector<Path>{bad});
    EXPECT_EQ(finished, std::vector<bool>{false});
    // The log names the archive on its own line, followed directly by the item's message.
    EXPECT_NE(m.log.get().find("\nkaputt.7z\n" + *message + "\n"), std::string::npos) << m.log.get();
    // The compact window names the archive its message is about, not the
    // last one the queue ran.
    EXPECT_EQ(m.currentArchive.get(), "kaputt.7z");
    // currentIndex is one-based: 2 points at the failed middle item.
    EXPECT_EQ(m.currentIndex.get(), 2);
    EXPECT_EQ(m.currentInputBytes.get(), std::optional<std::int64_t>(std::filesystem::file_size(bad)));
    EXPECT_EQ(m.totalArchives.get(), 3);
}

TEST_F(QueueRunExtract, ListingFillsTheContentsAndNeverCallsFinished) {
    ArchiveModel& m = model();
    const Path archive = make7z(work / "liste.7z", {{"a.txt", "eins"}, {"b.txt", "zwei"}});
    m.mode.set(Mode::list);
    m.files.set({archive});
    // Set beforehand so the next check can show that start() clears it.
    m.catalogLoaded.set(true);
    m.start();
    EXPECT_FALSE(m.catalogLoaded.get()) << "the last listing is cleared at once";
    EXPECT_EQ(m.status.get(), "Inhalt anzeigen läuft …");
    runToEnd();

    EXPECT_TRUE(m.catalogLoaded.get());
    EXPECT_EQ(m.listedArchive.get(), std::optional<Path>(archive));
    EXPECT_EQ(m.archiveEntries.get().size(), 2U);
    EXPECT_FALSE(m.result.get());
    EXPECT_EQ(m.status.get(), "Erfolgreich abgeschlossen");
    // Unlike an unpack, a listing leaves the compact window off.
    EXPECT_FALSE(m.compactMode.get());
    EXPECT_TRUE(finished.empty());
}

TEST_F(QueueRunExtract, TestingNeverCallsFinished) {
    ArchiveModel& m = model();
    m.mode.set(Mode::test);
    m.files.set({make7z(work / "pruefen.7z", {{"a.txt", "eins"}})});
    m.start();
    EXPECT_EQ(m.status.get(), "Archiv prüfen läuft …");
    runToEnd();
    EXPECT_EQ(m.status.get(), "Erfolgreich abgeschlossen");
    EXPECT_EQ(itemHistories(), std::vector<std::vector<State>>{ran(State::completed)});
    EXPECT_TRUE(finished.empty());
    EXPECT_EQ(countWorkFolders(), 0U);
}

// A resource folder whose 7zz stalls on any archive named "langsam": the
// real tools otherwise, so the other requests of the queue run for real.
Path slowResources(const Path& root, const RecordPipe& pids) {
    // Everything except 7zz is linked back to this real resource folder.
    const Path real = LOOMIA_TEST_RESOURCES;
    std::filesystem::create_directories(root / "Tools" / "shared");
    // These whole folders are linked as they are; only shared/ is rebuilt file by file.
    for (const char* folder : {"x86_64", "system"}) {
        std::filesystem::create_directory_symlink(real / "Tools" / folder, root / "Tools" / folder);
    }
    // Every shared tool except 7zz is linked, so the script below can take 7zz's place.
    for (const auto& tool : std::filesystem::directory_iterator(real / "Tools" / "shared")) {
        if (tool.path().filename() != "7zz") {
            std::filesystem::create_symlink(tool.path(), root / "Tools" / "shared" / tool.path().filename());
        }
    }
    // canonical resolves any links, so the script executes the real binary and not itself.
    const Path sevenZip = std::filesystem::canonical(real / "Tools" / "shared" / "7zz");
    const Path slow = root / "Tools" / "shared" / "7zz";
    // When any argument contains "langsam", the shell appends its own pid and then execs sleep.
    // exec keeps that pid, so the recorded number belongs to the waiting process. Every other call
    // execs the real 7zz with all of its arguments.
    writeFile(slow, "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in *langsam*) echo $$ >> '" +
                        pids.path().string() + "'; exec sleep 30;; esac; done\nexec '" + sevenZip.string() +
                        "' \"$@\"\n");
    // owner_all includes execute permission, which the script needs to run as 7zz.
    std::filesystem::permissions(slow, std::filesystem::perms::owner_all);
    return root;
}

TEST_F(QueueRunExtract, CancellingDuringTheSecondOfThreeStopsTheToolAndTheRest) {
    ArchiveModel& m = model(slowResources(harness.dir / "langsam-resources", pids));
    const Path a = make7z(work / "eins.7z", {{"eins.txt", "1"}});
    const Path slow = make7z(work / "langsam.7z", {{"zwei.txt", "2"}});
    const Path c = make7z(work / "drei.7z", {{"drei.txt", "3"}});
    m.mode.set(Mode::unpack);
    m.unpackDestination.set(folder("ziel"));
    m.files.set({a, slow, c});
    m.start();
    // eins.7z runs through the real 7zz, so a pid shows up only once the second item has reached
    // the stalling script.
    ASSERT_TRUE(pumpUntil([&] { return pids.text().ends_with('\n'); }));
    const pid_t tool = std::stoi(pids.text());
    ASSERT_EQ(m.queue.get()[1].state, State::running);

    m.cancel();
    runToEnd();
    EXPECT_EQ(itemHistories(),
              (std::vector<std::vector<State>>{
                  ran(State::completed), ran(State::cancelled), {State::waiting, State::cancelled}}));
    EXPECT_EQ(m.status.get(), cancelledStatus);
    EXPECT_TRUE(m.operationCancelled());
    EXPECT_EQ(finished, std::vector<bool>{false});
    // processGone needs the tool to be killed and also reaped.
    EXPECT_TRUE(processGone(tool));
    EXPECT_EQ(countWorkFolders(), 0U);
    EXPECT_FALSE(m.runningEngine());
}

TEST_F(QueueRunExtract, DestroyingTheModelDuringARunStopsTheToolAndWaitsForIt) {
    const pid_t tool = startSlowUnpack().tool;

    const auto before = std::chrono::steady_clock::now();
    dropModel();
    // Well under the script's 30-second sleep, so the tool was stopped, not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    EXPECT_TRUE(processGone(tool)) << "the tool ended before the model was gone";
    // Anything the gone model left on the main queue runs now. Even so, finished must stay empty.
    harness.queue.drain();
    EXPECT_EQ(countWorkFolders(), 0U);
    EXPECT_TRUE(finished.empty());
}

TEST_F(QueueRunExtract, ShutdownCancelsTheRunAndWaitsForTheWorker) {
    const auto [m, tool] = startSlowUnpack();

    m.shutdown();
    // Checked as soon as shutdown() returns, so shutdown must already have waited for the tool to
    // end.
    EXPECT_TRUE(processGone(tool));
    runToEnd();
    EXPECT_EQ(m.queue.get()[0].state, State::cancelled);
    EXPECT_EQ(finished, std::vector<bool>{false});
}

} // namespace
} // namespace loomia::test
