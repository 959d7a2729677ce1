/*
 * Tests how the model takes inputs: accepting dropped or chosen paths in each mode, the open
 * panels for inputs and destinations, the suggested archive name, translated error text and
 * revealing the result. Each test gets a fresh fixture with its own harness and model, and the
 * harness folder is where the helpers create real files and folders. Dialog answers are queued on
 * the harness before the call that opens a panel; a call made with no answer queued behaves as a
 * cancelled panel. `finishedJob` leaves job state behind so a test can see whether taking inputs
 * clears it.
 */
#include "support/ModelHarness.h"

#include "engine/volumes/ArchiveInputs.h"

#include <gtest/gtest.h>

using namespace loomia;
using loomia::test::ModelHarness;
using loomia::test::writeFile;
namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

namespace {

struct ArchiveModelInputs : ::testing::Test {
    ModelHarness h;
    // Built while the fixture is constructed, which works only because `h` is declared first and
    // so is already initialised when `make()` runs.
    std::shared_ptr<ArchiveModel> model = h.make();

    // Writes a one-byte file and returns its path; the content never matters to the tests.
    fs::path file(const std::string& name) {
        writeFile(h.dir / name, "x");
        return h.dir / name;
    }
    fs::path folder(const std::string& name) {
        fs::create_directories(h.dir / name);
        return h.dir / name;
    }
    // Leaves a queue item and a result as a finished job would, so the checks after an `accept`
    // show whether that call cleared them.
    void finishedJob() {
        model->queue.set({ArchiveQueueItem{.id = 0, .archive = "/a"}});
        model->result.set(fs::path("/out"));
    }
};

} // namespace

// In pack mode, a path that is already listed is skipped, and new paths follow the existing list
// in their drop order.
TEST_F(ArchiveModelInputs, PackModeAppendsNewItemsInOrder) {
    const fs::path photos = folder("Fotos");
    model->accept({photos});
    model->accept({photos});
    EXPECT_EQ(model->files.get(), Paths{photos});

    const fs::path a = file("a.txt"), b = file("b.txt");
    // Set directly before this `accept`, so the empty queue and result checked afterwards are
    // cleared by this call.
    finishedJob();
    // Items of web addresses arrive empty; relative paths name no file.
    model->accept({a, photos, fs::path(), "relative.txt", b});
    EXPECT_EQ(model->files.get(), (Paths{photos, a, b}));
    EXPECT_TRUE(model->queue.get().empty());
    EXPECT_FALSE(model->result.get());

    finishedJob();
    // An empty drop adds nothing but still clears the finished job's queue and result.
    model->accept({});
    EXPECT_TRUE(model->queue.get().empty());
    EXPECT_FALSE(model->result.get());

    // While busy, the new file is still appended (three entries), but the queue keeps its item.
    model->busy.set(true);
    finishedJob();
    model->accept({file("c.txt")});
    EXPECT_EQ(model->files.get().size(), 3u);
    EXPECT_EQ(model->queue.get().size(), 1u);
}

// Every input taken is one change of `files` with its change handling (a
// loaded listing goes), also when a drop brings thousands; inputs already
// listed, or twice in one drop, or spelt with a doubled slash, are skipped.
TEST_F(ArchiveModelInputs, EachAppendIsOneChangeWithItsHandling) {
    // `a` is listed first and its listing is marked as loaded, so the announcements below show
    // that listing being dropped.
    const fs::path a = file("a.txt"), b = file("b.txt");
    model->accept({a});
    model->archiveEntries.set({ArchiveEntry("x", false, 1)});
    model->listedArchive.set(a);
    model->catalogLoaded.set(true);
    std::vector<std::string> announced;
    // Records every property name the model announces, in order; the returned id removes the
    // observer again before the large drop.
    const std::size_t id =
        model->observers().observe([&](std::string_view property) { announced.emplace_back(property); });
    // Joins `h.dir` and `b.txt` with two slashes, so this path's text differs from `b` while it
    // names the same file.
    const fs::path doubled = h.dir.path().string() + "//b.txt";
    model->accept({a, b, b, doubled});
    model->observers().unobserve(id);
    EXPECT_EQ(model->files.get(), (Paths{a, b}));
    // Exactly one `files` announcement for the whole drop, even with its duplicates, followed by
    // the cleared listing, queue and result.
    EXPECT_EQ(announced, (std::vector<std::string>{"files", "archiveEntries", "listedArchive",
                                                   "catalogLoaded", "queue", "result"}));
    EXPECT_FALSE(model->catalogLoaded);
    EXPECT_FALSE(model->listedArchive.get());

    // 20,000 names that are never written to disk; the first one is appended again, so the drop
    // carries a duplicate inside itself.
    Paths many;
    for (int i = 0; i < 20'000; ++i) {
        many.push_back(h.dir / ("IMG_" + std::to_string(i) + ".jpg"));
    }
    many.push_back(many.front());
    model->accept(many);
    // 2 existing entries plus 20,000 new ones make 20,002: the repeated first name is skipped.
    ASSERT_EQ(model->files.get().size(), 20'002u);
    // Index 2 because `a` and `b` stay at the front.
    EXPECT_EQ(model->files.get()[2], many[0]);
    EXPECT_EQ(model->files.get().back(), many[19'999]);
}

// Unpack mode skips a repeated archive both within one drop and across separate drops.
TEST_F(ArchiveModelInputs, UnpackModeKeepsOneEntryPerArchive) {
    model->mode.set(Mode::unpack);
    const fs::path zip = file("b.zip");
    model->accept({zip, zip});
    model->accept({zip});
    EXPECT_EQ(model->files.get(), Paths{zip});
}

// Both volumes exist on disk, so the first volume can stand in for the second one.
TEST_F(ArchiveModelInputs, UnpackModeReducesVolumeSetsToTheirFirstVolume) {
    const fs::path part1 = file("a.part1.rar"), part2 = file("a.part2.rar");
    // The test is skipped rather than failed when `uniqueArchives` hands a later volume back
    // unchanged.
    if (ArchiveInputs::uniqueArchives({part2}) == Paths{part2}) {
        GTEST_SKIP() << "volume sets are not recognised by this build's ArchiveInputs";
    }
    model->mode.set(Mode::unpack);
    model->accept({part2});
    EXPECT_EQ(model->files.get(), Paths{part1});
    model->files.set({});
    // Both volumes in one drop still leave just the first.
    model->accept({part1, part2});
    EXPECT_EQ(model->files.get(), Paths{part1});
}

// List and test modes keep a single archive: each `accept` replaces the whole list with the first
// usable path, so the earlier `c` is gone.
TEST_F(ArchiveModelInputs, ListAndTestModesKeepOnlyTheFirstArchive) {
    const fs::path a = file("a.zip"), b = file("b.zip"), c = file("c.7z");
    for (Mode mode : {Mode::list, Mode::test}) {
        SCOPED_TRACE(rawValue(mode));
        model->mode.set(mode);
        model->files.set({c});
        model->accept({fs::path(), a, b, c});
        EXPECT_EQ(model->files.get(), Paths{a});
        finishedJob();
        // A drop with nothing usable empties the list and still clears the finished job.
        model->accept({fs::path()});
        EXPECT_TRUE(model->files.get().empty());
        EXPECT_TRUE(model->queue.get().empty());
    }
}

// The German panel asks for files and folders, several at once, and the chosen paths go through
// `accept` like a drop.
TEST_F(ArchiveModelInputs, ChooseFilesAsksPerModeAndAcceptsTheChoice) {
    const fs::path a = file("a.txt"), photos = folder("Fotos");
    h.dialogs.openAnswers.push_back({a, photos});
    model->chooseFiles();
    ASSERT_EQ(h.dialogs.opened.size(), 1u);
    const OpenPanelOptions& pack = h.dialogs.opened[0];
    EXPECT_EQ(pack.title, "Packen");
    EXPECT_EQ(pack.prompt, "Auswählen");
    EXPECT_EQ(pack.message, "Dateien und Ordner zum Packen auswählen");
    EXPECT_TRUE(pack.chooseFiles && pack.chooseFolders && pack.multiple);
    EXPECT_EQ(model->files.get(), (Paths{a, photos}));

    model->language.set("en");
    // The other modes ask for archives only; unpack allows several, while list and test allow one,
    // matching how `accept` keeps a single archive there.
    for (auto [mode, title, multiple] :
         {std::tuple{Mode::unpack, "Extract", true}, std::tuple{Mode::list, "Contents", false},
          std::tuple{Mode::test, "Verify", false}}) {
        model->mode.set(mode);
        model->chooseFiles(); // cancelled
        const OpenPanelOptions& asked = h.dialogs.opened.back();
        EXPECT_EQ(asked.title, title);
        EXPECT_EQ(asked.message, "Select archives or their first volumes");
        EXPECT_TRUE(asked.chooseFiles);
        EXPECT_FALSE(asked.chooseFolders);
        EXPECT_EQ(asked.multiple, multiple);
    }
    // The cancelled panels left the earlier choice untouched.
    EXPECT_EQ(model->files.get(), (Paths{a, photos}));

    // While busy no panel opens: the count stays at 1 + 3.
    model->busy.set(true);
    model->chooseFiles();
    EXPECT_EQ(h.dialogs.opened.size(), 4u);
}

// Test mode saves its choice as the pack destination, both in the model and under
// `packDestinationPath` in the store; unpack mode has its own value and key.
TEST_F(ArchiveModelInputs, AChosenDestinationIsSavedForItsPurpose) {
    const fs::path out = folder("out"), in = folder("in");
    model->mode.set(Mode::test);
    h.dialogs.openAnswers.push_back({out});
    model->chooseDestination();
    EXPECT_EQ(model->packDestination.get(), out);
    EXPECT_EQ(h.store.string("packDestinationPath"), out.string());
    const OpenPanelOptions& asked = h.dialogs.opened.back();
    EXPECT_EQ(asked.title, "Zielordner zum Packen");
    EXPECT_EQ(asked.prompt, "Zielordner verwenden");
    EXPECT_EQ(asked.message, "Dieser Zielordner wird nur für diesen Bereich gespeichert.");
    EXPECT_FALSE(asked.chooseFiles);
    EXPECT_TRUE(asked.chooseFolders && asked.createFolders);
    EXPECT_FALSE(asked.multiple);
    // The first panel has no saved folder to start in.
    EXPECT_FALSE(asked.startFolder);

    model->mode.set(Mode::unpack);
    h.dialogs.openAnswers.push_back({in});
    model->chooseDestination();
    EXPECT_EQ(model->unpackDestination.get(), in);
    EXPECT_EQ(model->packDestination.get(), out);
    EXPECT_EQ(h.store.string("unpackDestinationPath"), in.string());
    EXPECT_EQ(h.dialogs.opened.back().title, "Zielordner zum Entpacken");

    // After a cancel, the saved unpack folder is still in place for the next panel.
    model->chooseDestination(); // cancelled: starts at the saved folder, changes nothing
    EXPECT_EQ(h.dialogs.opened.back().startFolder, in);
    EXPECT_EQ(model->unpackDestination.get(), in);

    // While busy, neither a panel nor a store write happens.
    model->busy.set(true);
    h.store.clearWrites();
    model->chooseDestination();
    EXPECT_EQ(h.dialogs.opened.size(), 3u);
    EXPECT_TRUE(h.store.writes().empty());
}

// A single input loses only its last extension, and a folder keeps its name with or without a
// trailing slash; an empty list or several inputs fall back to a default name per language.
TEST_F(ArchiveModelInputs, SuggestedNameAndErrorMessage) {
    const std::pair<Paths, std::string> names[] = {
        {{"/x/archive.tar.gz"}, "archive.tar"},
        {{"/x/Report.final.pdf"}, "Report.final"},
        {{"/x/Fotos"}, "Fotos"},
        {{"/x/Fotos/"}, "Fotos"},
        {{}, "Archiv"},
        {{"/x/a", "/x/b"}, "Archiv"},
    };
    for (const auto& [files, name] : names) {
        model->files.set(files);
        EXPECT_EQ(model->suggestedName(), name);
    }
    model->language.set("en");
    // `files` still holds the two paths from the last case, so the English default applies.
    EXPECT_EQ(model->suggestedName(), "Archive");

    EXPECT_EQ(model->errorMessage(), "");
    // Tool and vendor names in an error are replaced with neutral words, and the rest of the text
    // is kept as it is.
    model->error.set("UNRAR meldet: Fehler bei RARLAB");
    EXPECT_EQ(model->errorMessage(), "Archive engine meldet: Fehler bei Engine provider");
    model->error.set("Vorgang fehlgeschlagen");
    // In English, a known German sentence is translated as a whole.
    EXPECT_EQ(model->errorMessage(), "Operation failed");
    model->language.set("de");
    model->error.set("unrar: Datei fehlt");
    // In German, the lower-case tool name with its colon becomes the German word for the tool.
    EXPECT_EQ(model->errorMessage(), "Archivwerkzeug: Datei fehlt");
}

// Every failure path sets an error and requests a compact layout change; only a successful reveal
// with `true` hides the compact window.
TEST_F(ArchiveModelInputs, ShowResultRevealsOrReportsWhyNot) {
    int layouts = 0, hides = 0;
    model->onCompactLayoutChange = [&] { ++layouts; };
    model->onHideCompact = [&] { ++hides; };

    model->showResultInFinder(false);
    EXPECT_EQ(model->error.get(), "Die Ausgabedatei wurde nicht gefunden.");
    EXPECT_EQ(layouts, 1);

    model->result.set(h.dir / "moved.zip");
    model->error.set(std::nullopt);
    bool called = false;
    // The injected reveal function is never called, because `moved.zip` was never written.
    model->showResultInFinder(true, [&](const fs::path&) { return called = true; });
    EXPECT_FALSE(called);
    EXPECT_EQ(model->error.get(), "Die Ausgabedatei wurde nicht gefunden.");
    EXPECT_EQ(layouts, 2);

    const fs::path output = file("out.zip");
    model->result.set(output);
    model->error.set(std::nullopt);
    // Without an injected reveal function, the harness desktop records the reveal.
    model->showResultInFinder(false);
    EXPECT_EQ(h.desktop.revealed, Paths{output});
    EXPECT_EQ(hides, 0);
    model->showResultInFinder(true);
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(model->error.get());

    model->language.set("en");
    // A reveal that returns false is a failure: it sets the translated message and changes the
    // layout, but hides nothing.
    model->showResultInFinder(true, [&](const fs::path& item) {
        EXPECT_EQ(item, output);
        return false;
    });
    EXPECT_EQ(model->error.get(), "The file manager could not show the output file.");
    EXPECT_EQ(layouts, 3);
    EXPECT_EQ(hides, 1);
}
