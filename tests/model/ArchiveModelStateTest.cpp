/*
 * Runs the archive model through a ModelHarness, which supplies a temporary folder, an in-memory
 * settings store that records its writes, the model's services and a queue that the test thread
 * drains. Each test builds a model from that store, changes its Published properties or calls its
 * page, mode and listing methods, and then checks the values, the observer announcements and the
 * store writes that follow. Observers are added with a property callback and removed by the id
 * that observe returns. The last test uses an ObserverList on its own to show how adding and
 * removing observers during an announcement behaves.
 */
#include "support/ModelHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

using namespace loomia;
using loomia::test::ModelHarness;
using loomia::test::TracingSettingsStore;
namespace fs = std::filesystem;

namespace {

// Records every announcement with the value the property still holds.
template <class Read>
std::size_t traceAnnouncements(ArchiveModel& model, std::vector<std::string>& trace, Read read) {
    // The returned id is what unobserve needs; trace is held by reference, so it must outlive the
    // observation or be unobserved first, while read is copied into the callback.
    return model.observers().observe([&trace, read](std::string_view property) {
        // Each entry is the property name followed by whatever read returns for it, and read may
        // return an empty string.
        trace.push_back("announce " + std::string(property) + read(property));
    });
}

} // namespace

TEST(ArchiveModelState, EmptyStoreGivesTheDefaultsAndWritesNothing) {
    ModelHarness h;
    // The default log location must stay untouched as well.
    const fs::path dataHome = h.dir / "xdg-data";
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    // XDG_DATA_HOME is set only around create, yet logURL below still points under it, so the
    // model keeps the log location it worked out at creation.
    auto model = ArchiveModel::create(h.store, std::nullopt, std::nullopt, h.services());
    ::unsetenv("XDG_DATA_HOME");

    // An empty store gives German as the language and the menu-bar icon as shown.
    EXPECT_EQ(model->language.get(), "de");
    EXPECT_TRUE(model->showMenuBar);
    for (const Published<bool>* flag :
         {&model->trashAfterPacking, &model->trashAfterUnpacking, &model->revealAfterPacking,
          &model->revealAfterUnpacking, &model->openAfterPacking, &model->openAfterUnpacking,
          &model->closeAfterPacking, &model->closeAfterUnpacking}) {
        EXPECT_FALSE(flag->get()) << flag->name();
    }
    EXPECT_FALSE(model->packDestination.get());
    EXPECT_FALSE(model->unpackDestination.get());
    EXPECT_EQ(model->log.get(), "");
    EXPECT_EQ(model->status.get(), "Bereit");
    EXPECT_EQ(model->mode.get(), Mode::pack);
    EXPECT_EQ(model->format.get(), ArchiveFormat::rar);
    EXPECT_EQ(model->split.get(), "Nicht teilen");
    EXPECT_EQ(model->customSize.get(), "200");
    EXPECT_EQ(model->unit.get(), "MB");
    EXPECT_EQ(model->compression.get(), 3);
    // Passing no value in the slots around the store leaves the model with no engine resources.
    EXPECT_FALSE(model->engineResources());
    EXPECT_EQ(model->logURL(), dataHome / "app.vantly.loomia" / "Last-Protokoll.txt");

    // Reading defaults and working out the log location must not store a value, record a write or
    // create the data folder.
    EXPECT_TRUE(h.store.empty());
    EXPECT_TRUE(h.store.writes().empty());
    EXPECT_FALSE(fs::exists(dataHome));
}

// Packing starts in RAR only where a RAR packer can run: a resource folder
// whose "rar" is missing, dangling (the build links it to /usr/bin/rar,
// which Debian main does not have) or not executable starts in 7Z.
TEST(ArchiveModelState, PackingStartsIn7ZWithoutARarPacker) {
    // make builds whatever should sit at the rar path for one case, and expected is the format the
    // model must start in.
    struct Case {
        const char* name;
        std::function<void(const fs::path& rar)> make;
        ArchiveFormat expected;
    };
    const std::vector<Case> cases = {
        {"missing", [](const fs::path&) {}, ArchiveFormat::seven},
        {"dangling", [](const fs::path& rar) { fs::create_symlink("/nonexistent/rar", rar); },
         ArchiveFormat::seven},
        {"not executable",
         [](const fs::path& rar) {
             // The file has content but only owner read and write, with no execute bit, so it
             // cannot run.
             std::ofstream(rar) << "#!/bin/sh\n";
             fs::permissions(rar, fs::perms::owner_read | fs::perms::owner_write);
         },
         ArchiveFormat::seven},
        {"executable",
         [](const fs::path& rar) {
             std::ofstream(rar) << "#!/bin/sh\n";
             // owner_all adds the owner execute bit, which is the only case that keeps RAR.
             fs::permissions(rar, fs::perms::owner_all);
         },
         ArchiveFormat::rar},
    };
    for (const Case& each : cases) {
        ModelHarness h;
        const fs::path resources = h.dir / "Resources";
        // The Tools folder exists in every case, so "missing" means a missing rar file, not a
        // missing folder.
        fs::create_directories(resources / "Tools/x86_64");
        each.make(resources / "Tools/x86_64/rar");
        // The resource folder is given at creation, and the starting format is read once then.
        EXPECT_EQ(h.make(h.store, resources)->format.get(), each.expected) << each.name;
        // Falling back to 7Z is not written back to the store.
        EXPECT_TRUE(h.store.writes().empty()) << each.name;
    }
}

// The page and mode rules every caller shares: a mode's work area closes
// the pages and starts afresh only in another mode; closing a listing
// leaves nothing of it.
TEST(ArchiveModelState, PagesAndModes) {
    ModelHarness h;
    auto model = h.make();
    const std::vector<fs::path> inputs{"/tmp/a.txt"};
    model->files.set(inputs);
    model->error.set("Fehler");
    // The settings and info pages exclude each other: opening one closes the other.
    model->showSettingsPage();
    EXPECT_TRUE(model->showSettings.get());
    EXPECT_FALSE(model->showInfo.get());
    model->showInfoPage();
    EXPECT_FALSE(model->showSettings.get());
    EXPECT_TRUE(model->showInfo.get());
    // Pack is already the current mode, so this only closes both pages and keeps the file list.
    model->showWorkArea(Mode::pack);
    EXPECT_FALSE(model->showSettings.get() || model->showInfo.get());
    EXPECT_EQ(model->files.get(), inputs); // the same mode keeps the inputs
    // Switching to another mode changes the mode and empties the file list.
    model->showWorkArea(Mode::unpack);
    EXPECT_EQ(model->mode.get(), Mode::unpack);
    EXPECT_TRUE(model->files.get().empty());
    model->files.set(inputs);
    model->status.set("Entpacken …");
    // Closing a listing also clears the error and resets the status to the idle text.
    model->closeListing();
    EXPECT_TRUE(model->files.get().empty());
    EXPECT_FALSE(model->error.get());
    EXPECT_EQ(model->status.get(), "Bereit");
}

// Each case seeds a fresh store, builds a model from it and checks what was read; reading must
// never write.
TEST(ArchiveModelState, ReadsTheStoredSettings) {
    struct Case {
        const char* title;
        std::function<void(MemorySettingsStore&)> store;
        std::function<void(const ArchiveModel&)> check;
    };
    // Only the exact string "en" selects English; other case, other codes and non-string values
    // fall back to German, while a non-Boolean showMenuBar reads as off rather than as the default
    // on.
    const Case cases[] = {
        {"en is English", [](auto& s) { s.set("interfaceLanguage", "en"); },
         [](const auto& m) { EXPECT_EQ(m.language.get(), "en"); }},
        {"EN is German", [](auto& s) { s.set("interfaceLanguage", "EN"); },
         [](const auto& m) { EXPECT_EQ(m.language.get(), "de"); }},
        {"fr is German", [](auto& s) { s.set("interfaceLanguage", "fr"); },
         [](const auto& m) { EXPECT_EQ(m.language.get(), "de"); }},
        {"a Boolean language is German", [](auto& s) { s.set("interfaceLanguage", true); },
         [](const auto& m) { EXPECT_EQ(m.language.get(), "de"); }},
        {"menu-bar icon stored off", [](auto& s) { s.set("showMenuBar", false); },
         [](const auto& m) { EXPECT_FALSE(m.showMenuBar); }},
        {"menu-bar icon stored as text reads off", [](auto& s) { s.set("showMenuBar", "yes"); },
         [](const auto& m) { EXPECT_FALSE(m.showMenuBar); }},
        {"open and close both stored",
         [](auto& s) {
             s.set("openAfterPacking", true);
             s.set("closeAfterPacking", true);
             s.set("openAfterUnpacking", true);
         },
         [](const auto& m) {
             // With both open and close stored for packing, close wins and open reads off;
             // unpacking stores only open, so it stays on.
             EXPECT_FALSE(m.openAfterPacking);
             EXPECT_TRUE(m.closeAfterPacking);
             EXPECT_TRUE(m.openAfterUnpacking);
         }},
        {"trash and reveal flags",
         [](auto& s) {
             s.set("trashAfterUnpacking", true);
             s.set("revealAfterPacking", true);
         },
         [](const auto& m) {
             EXPECT_TRUE(m.trashAfterUnpacking);
             // A flag absent from the store keeps its default of off.
             EXPECT_FALSE(m.trashAfterPacking);
             EXPECT_TRUE(m.revealAfterPacking);
         }},
        {"destinations",
         [](auto& s) {
             s.set("packDestinationPath", "/srv/out");
             s.set("unpackDestinationPath", "/srv/in");
         },
         [](const auto& m) {
             EXPECT_EQ(m.packDestination.get(), fs::path("/srv/out"));
             EXPECT_EQ(m.unpackDestination.get(), fs::path("/srv/in"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ModelHarness h;
        c.store(h.store);
        // Writes made while seeding are cleared so that only writes from creating the model count.
        h.store.clearWrites();
        auto model = h.make();
        c.check(*model);
        // Conflicts such as open and close are resolved in memory, with no write to the store.
        EXPECT_TRUE(h.store.writes().empty());
    }
}

TEST(ArchiveModelState, AnnouncesBeforeStoringAndWritesThePartnerAfterTheFirst) {
    ModelHarness h;
    std::vector<std::string> trace;
    TracingSettingsStore store(trace);
    store.values.set("closeAfterPacking", true);
    auto model = h.make(store);
    // Callbacks go into the same trace, which shows that they run after the store write.
    model->onLanguageChange = [&] { trace.push_back("onLanguageChange " + model->language.get()); };
    model->onMenuBarChange = [&] { trace.push_back("onMenuBarChange"); };
    traceAnnouncements(*model, trace, [&](std::string_view property) -> std::string {
        if (property == "openAfterPacking") {
            return model->openAfterPacking ? " (was on)" : " (was off)";
        }
        if (property == "closeAfterPacking") {
            return model->closeAfterPacking ? " (was on)" : " (was off)";
        }
        if (property == "language") {
            return " (was " + model->language.get() + ")";
        }
        return "";
    });

    // Turning on open writes it, then announces and writes close as off, because close was on.
    model->openAfterPacking.set(true);
    // Already off: the partner is still set, announced and written.
    model->openAfterPacking.set(true);
    // Turning a flag off leaves its partner alone.
    model->openAfterPacking.set(false);
    // Setting the same language still announces, writes under the key interfaceLanguage and calls
    // onLanguageChange.
    model->language.set("de");
    model->language.set("en");
    // read returns nothing extra for showMenuBar, so its announcement has no suffix.
    model->showMenuBar.set(true);

    // For each set the order is announce, write, then callback, and a partner's announcement
    // follows the first flag's write.
    const std::vector<std::string> expected = {
        "announce openAfterPacking (was off)",
        "write openAfterPacking=true",
        "announce closeAfterPacking (was on)",
        "write closeAfterPacking=false",
        "announce openAfterPacking (was on)",
        "write openAfterPacking=true",
        "announce closeAfterPacking (was off)",
        "write closeAfterPacking=false",
        "announce openAfterPacking (was on)",
        "write openAfterPacking=false",
        "announce language (was de)",
        "write interfaceLanguage=de",
        "onLanguageChange de",
        "announce language (was de)",
        "write interfaceLanguage=en",
        "onLanguageChange en",
        "announce showMenuBar",
        "write showMenuBar=true",
        "onMenuBarChange",
    };
    EXPECT_EQ(trace, expected);
}

TEST(ArchiveModelState, OpenAndCloseExcludeEachOtherPerPurpose) {
    ModelHarness h;
    h.store.set("openAfterUnpacking", true);
    h.store.set("openAfterPacking", true);
    h.store.clearWrites();
    auto model = h.make();
    // Closing after unpacking turns off only the unpacking open flag; the packing open flag stays
    // on.
    model->closeAfterUnpacking.set(true);
    EXPECT_TRUE(model->closeAfterUnpacking);
    EXPECT_FALSE(model->openAfterUnpacking);
    EXPECT_TRUE(model->openAfterPacking);
    // The partner is written after the flag that was set, and it is stored as false, not removed.
    EXPECT_EQ(h.store.writes(), (std::vector<std::string>{"closeAfterUnpacking", "openAfterUnpacking"}));
    EXPECT_EQ(h.store.boolean("openAfterUnpacking"), false);
    EXPECT_EQ(h.store.boolean("openAfterPacking"), true);

    h.store.clearWrites();
    // Trash and reveal flags have no partner, so setting each one writes only its own key, even
    // when the value is unchanged.
    for (Published<bool>* flag : {&model->trashAfterPacking, &model->trashAfterUnpacking,
                                  &model->revealAfterPacking, &model->revealAfterUnpacking}) {
        flag->set(false);
    }
    EXPECT_EQ(h.store.writes(), (std::vector<std::string>{"trashAfterPacking", "trashAfterUnpacking",
                                                          "revealAfterPacking", "revealAfterUnpacking"}));
}

TEST(ArchiveModelState, ADifferentFileListClearsTheListing) {
    ModelHarness h;
    auto model = h.make();
    model->files.set({"/a", "/b"});
    // Fills in the listing so there is something to clear.
    const auto listed = [&] {
        model->archiveEntries.set({ArchiveEntry("x", false, 1)});
        model->listedArchive.set(fs::path("/a"));
        model->catalogLoaded.set(true);
    };
    listed();

    std::vector<std::string> trace;
    const auto id = traceAnnouncements(*model, trace, [](std::string_view) { return ""; });
    // An equal list is still announced but keeps the listing.
    model->files.set({"/a", "/b"});
    EXPECT_EQ(trace, std::vector<std::string>{"announce files"});
    EXPECT_TRUE(model->catalogLoaded);
    EXPECT_EQ(model->archiveEntries.get().size(), 1u);

    trace.clear();
    // The same paths in another order count as a different list, and the three listing properties
    // are cleared and announced in this order.
    model->files.set({"/b", "/a"});
    EXPECT_EQ(trace, (std::vector<std::string>{"announce files", "announce archiveEntries",
                                               "announce listedArchive", "announce catalogLoaded"}));
    EXPECT_TRUE(model->archiveEntries.get().empty());
    EXPECT_FALSE(model->listedArchive.get());
    EXPECT_FALSE(model->catalogLoaded);
    // Stops tracing before the listing is filled in again.
    model->observers().unobserve(id);

    listed();
    // A shorter list also clears the listing.
    model->files.set({"/b"});
    EXPECT_FALSE(model->catalogLoaded);
}

TEST(ArchiveModelState, TranslatesAndPicksTheDestinationOfTheMode) {
    ModelHarness h;
    h.store.set("packDestinationPath", "/out/pack");
    h.store.set("unpackDestinationPath", "/out/unpack");
    auto model = h.make();
    // German is the source language, so tr returns its key unchanged.
    EXPECT_EQ(model->tr("Bereit"), "Bereit");
    model->language.set("en");
    EXPECT_EQ(model->tr("Bereit"), "Ready");
    EXPECT_EQ(model->tr(ArchiveModel::splits.back()), "Custom size");
    // Text with no translation, such as a size, passes through unchanged in English.
    EXPECT_EQ(model->tr("1 GB"), "1 GB");

    // Only unpack uses the unpack destination; list and test share the pack destination.
    const std::pair<Mode, fs::path> expected[] = {{Mode::pack, "/out/pack"},
                                                  {Mode::unpack, "/out/unpack"},
                                                  {Mode::list, "/out/pack"},
                                                  {Mode::test, "/out/pack"}};
    for (const auto& [mode, folder] : expected) {
        model->mode.set(mode);
        EXPECT_EQ(model->destinationFolder(), folder) << rawValue(mode);
    }
    // The split choices are six, with no splitting first and the custom size last.
    EXPECT_EQ(ArchiveModel::splits.front(), "Nicht teilen");
    EXPECT_EQ(ArchiveModel::splits.size(), 6u);
}

TEST(ArchiveModelState, WorkersReachTheModelOnlyWhileItExists) {
    ModelHarness h;
    auto model = h.make();
    const ArchiveModel::WorkerLink link = model->workerLink();
    std::thread([link] {
        // Posting from another thread runs nothing at once; blocks wait until the queue is
        // drained.
        link.post([](ArchiveModel& m) { m.currentIndex.set(2); });
        link.post([](ArchiveModel& m) { m.currentIndex.set(m.currentIndex.get() + 1); });
    }).join();
    EXPECT_EQ(model->currentIndex.get(), 0);
    h.queue.drain();
    // Draining runs both blocks in posting order: 2, then 2 + 1 = 3.
    EXPECT_EQ(model->currentIndex.get(), 3);

    bool ran = false;
    link.post([&](ArchiveModel&) { ran = true; });
    const std::weak_ptr<ArchiveModel> watch = model;
    // The link does not keep the model alive, so the block posted above outlives it.
    model.reset();
    EXPECT_TRUE(watch.expired()); // the pending block does not keep it alive
    // Drain still takes the one pending block from the queue but does not run it on a model that
    // is gone.
    EXPECT_EQ(h.queue.drain(), 1u);
    EXPECT_FALSE(ran);
}

// Observers are told in place: one that goes while another is being told
// (itself or one not told yet) hears nothing more, and one that comes then
// hears from the next announcement on.
TEST(ArchiveModelState, ObserversMayComeAndGoWhileBeingTold) {
    ObserverList observers;
    Published<bool> flag(observers, "flag", false);
    std::vector<std::string> told;
    std::size_t first = 0;
    std::size_t second = 0;
    std::size_t third = 0;
    // first captures the ids by reference, so third's id is already set when this callback runs at
    // the first announcement.
    first = observers.observe([&](std::string_view) {
        told.push_back("first");
        observers.unobserve(first);
        observers.unobserve(third);
        // An observer added during an announcement is not told in that round.
        observers.observe([&](std::string_view) { told.push_back("late"); });
    });
    second = observers.observe([&](std::string_view) { told.push_back("second"); });
    third = observers.observe([&](std::string_view) { told.push_back("third"); });
    flag.set(true);
    // third was removed before its turn, so the first round reaches only first and second.
    EXPECT_EQ(told, (std::vector<std::string>{"first", "second"}));
    told.clear();
    flag.set(false);
    // first has removed itself, so the second round tells second and then the late observer.
    EXPECT_EQ(told, (std::vector<std::string>{"second", "late"}));
    observers.unobserve(second);
}
