// The password question of a queue run: asked from the worker, answered on
// the main thread, never written to the log, and never left hanging.
#include "QueueRunSupport.h"

#include "support/TempDir.h"

namespace loomia::test {
namespace {

using QueueRunPassword = QueueRunTest;
using Path = QueueRunTest::Path;
using State = QueueRunTest::State;

constexpr const char* secret = "Sesam123";

TEST_F(QueueRunPassword, WrongAnswerAsksAgainAndTheRightOneExtracts) {
    ArchiveModel& m = model();
    const Path archive = make7z(work / "geheim.zip", {{"brief.txt", "vertraulich"}},
                                {"-tzip", "-mem=AES256", std::string("-p") + secret});
    const Path target = folder("ziel");
    m.mode.set(Mode::unpack);
    m.unpackDestination.set(target);
    m.files.set({archive});
    m.start();

    ASSERT_TRUE(pumpUntil([&] { return m.passwordRequired.get(); }));
    EXPECT_FALSE(m.passwordWasWrong.get());
    EXPECT_EQ(m.currentArchive.get(), "geheim.zip");
    m.extractionPasswordEntry.set("falsch");
    m.finishPasswordEntry(false);

    ASSERT_TRUE(pumpUntil([&] { return m.passwordRequired.get(); }));
    EXPECT_TRUE(m.passwordWasWrong.get());
    m.extractionPasswordEntry.set(secret);
    m.finishPasswordEntry(false);
    runToEnd();

    EXPECT_EQ(questionsAsked, 2);
    EXPECT_EQ(m.queue.get()[0].state, State::completed);
    EXPECT_EQ(readFile(target / "geheim" / "brief.txt"), "vertraulich");
    EXPECT_EQ(m.log.get().find(secret), std::string::npos) << m.log.get();
    EXPECT_EQ(readFile(harness.logFile()).find(secret), std::string::npos);
    EXPECT_EQ(finished, std::vector<bool>{true});
}

// 7-Zip asks for the password it then reads from its standard input, and
// draws its progress with backspaces: neither reaches the log, and the
// window names the entry without the tool's "- " in front.
TEST_F(QueueRunPassword, NoTerminalResidueInTheLogOrTheWindow) {
    ArchiveModel& m = model();
    const Path archive =
        make7z(work / "geheim.7z", {{"slow/a.bin", std::string(300000, 'x')}}, {std::string("-p") + secret});
    m.mode.set(Mode::unpack);
    m.unpackDestination.set(folder("ziel"));
    m.password.set(secret);
    m.files.set({archive});
    m.start();
    runToEnd();
    ASSERT_EQ(m.status.get(), "Erfolgreich abgeschlossen") << m.log.get();
    const std::string& log = m.log.get();
    EXPECT_EQ(log.find("Enter password"), std::string::npos) << log;
    EXPECT_NE(log.find("\n- slow/a.bin\n"), std::string::npos) << log;
    for (std::size_t percent = log.find('%'); percent != std::string::npos;
         percent = log.find('%', percent + 1)) {
        const char after = percent + 1 < log.size() ? log[percent + 1] : '\n';
        EXPECT_TRUE(after == '\n' || after == ' ') << "something written over a percentage: " << log;
    }
    EXPECT_EQ(m.currentEntry.get(), "slow/a.bin");
}

TEST_F(QueueRunPassword, PasswordThatOpenedOneArchiveIsTriedFirstOnTheNext) {
    ArchiveModel& m = model();
    const Path first = make7z(work / "eins.7z", {{"a.txt", "a"}}, {std::string("-p") + secret});
    const Path second = make7z(work / "zwei.7z", {{"b.txt", "b"}}, {std::string("-p") + secret});
    m.mode.set(Mode::unpack);
    m.unpackDestination.set(folder("ziel"));
    m.files.set({first, second});
    m.start();
    ASSERT_TRUE(pumpUntil([&] { return m.passwordRequired.get(); }));
    m.extractionPasswordEntry.set(secret);
    m.finishPasswordEntry(false);
    runToEnd();

    EXPECT_EQ(questionsAsked, 1);
    EXPECT_EQ(m.queue.get()[1].state, State::completed);
    EXPECT_EQ(m.status.get(), "Erfolgreich abgeschlossen");
}

TEST_F(QueueRunPassword, DecliningOrCancellingTheQuestionCancelsTheRun) {
    const Path locked = make7z(work / "geheim.7z", {{"a.txt", "a"}}, {std::string("-p") + secret});
    const Path open = make7z(work / "offen.7z", {{"b.txt", "b"}});
    const std::vector<std::pair<const char*, std::function<void(ArchiveModel&)>>> endings{
        {"declined", [](ArchiveModel& m) { m.finishPasswordEntry(true); }},
        {"cancelled", [](ArchiveModel& m) { m.cancel(); }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        dropModel();
        finished.clear();
        ArchiveModel& m = model();
        m.mode.set(Mode::unpack);
        m.unpackDestination.set(folder("ziel"));
        m.files.set({locked, open});
        m.start();
        ASSERT_TRUE(pumpUntil([&] { return m.passwordRequired.get(); }));
        end(m);
        runToEnd();

        EXPECT_TRUE(m.operationCancelled());
        EXPECT_FALSE(m.passwordRequired.get());
        EXPECT_EQ(m.queue.get()[0].state, State::cancelled);
        EXPECT_EQ(m.queue.get()[1].state, State::cancelled);
        EXPECT_EQ(m.status.get(), "Abgebrochen · unvollständige Ausgabedateien können vorhanden sein");
        EXPECT_EQ(finished, std::vector<bool>{false});
        EXPECT_FALSE(std::filesystem::exists(work / "ziel" / "offen"));
    }
}

TEST_F(QueueRunPassword, DestroyingTheModelWhileAskingReleasesTheWorker) {
    ArchiveModel& m = model();
    m.mode.set(Mode::unpack);
    m.unpackDestination.set(folder("ziel"));
    m.files.set({make7z(work / "geheim.7z", {{"a.txt", "a"}}, {std::string("-p") + secret})});
    m.start();
    ASSERT_TRUE(pumpUntil([&] { return m.passwordRequired.get(); }));

    const auto before = std::chrono::steady_clock::now();
    dropModel();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3))
        << "the worker ended instead of being waited for";
    harness.queue.drain();
    EXPECT_EQ(countWorkFolders(), 0U);
    EXPECT_TRUE(finished.empty());
}

} // namespace
} // namespace loomia::test

namespace loomia::test {
namespace {

// Contents mode on a 7z whose names are encrypted asks for the password as
// an extraction does, asks again after a wrong one, and lists with the
// right one; declining ends the listing as cancelled.
TEST_F(QueueRunPassword, ContentsOfEncryptedNamesAskThenList) {
    const Path archive = make7z(work / "namen.7z", {{"geheim/brief.txt", "vertraulich"}},
                                {"-mhe=on", std::string("-p") + secret});
    {
        ArchiveModel& m = model();
        m.mode.set(Mode::list);
        m.files.set({archive});
        m.start();
        ASSERT_TRUE(pumpUntil([&] { return m.passwordRequired.get(); }));
        EXPECT_FALSE(m.passwordWasWrong.get());
        EXPECT_EQ(m.currentArchive.get(), "namen.7z");
        m.extractionPasswordEntry.set("falsch");
        m.finishPasswordEntry(false);
        ASSERT_TRUE(pumpUntil([&] { return m.passwordRequired.get(); }));
        EXPECT_TRUE(m.passwordWasWrong.get());
        m.extractionPasswordEntry.set(secret);
        m.finishPasswordEntry(false);
        runToEnd();

        EXPECT_EQ(questionsAsked, 2);
        EXPECT_EQ(m.queue.get()[0].state, State::completed);
        ASSERT_TRUE(m.catalogLoaded.get());
        std::vector<std::string> paths;
        for (const ArchiveEntry& entry : m.archiveEntries.get()) {
            paths.push_back(entry.path);
        }
        EXPECT_EQ(paths, (std::vector<std::string>{"geheim/brief.txt"}));
        EXPECT_EQ(m.log.get().find(secret), std::string::npos) << m.log.get();
        // A drag out of the listing extracts with the answer that opened it,
        // not with the page's (empty, hidden) password field.
        EXPECT_EQ(m.password.get(), "");
        EXPECT_EQ(m.passwordForDrag(), secret);
    }
    dropModel();
    ArchiveModel& m = model();
    m.mode.set(Mode::list);
    m.files.set({archive});
    m.start();
    ASSERT_TRUE(pumpUntil([&] { return m.passwordRequired.get(); }));
    m.finishPasswordEntry(true);
    runToEnd();
    EXPECT_TRUE(m.operationCancelled());
    EXPECT_FALSE(m.catalogLoaded.get());
    EXPECT_EQ(m.queue.get()[0].state, State::cancelled);
}

// The listing keeps the password it was opened with for dragging entries
// out, whether the page gave it or the question did, and only as long as the
// listing stays.
TEST_F(QueueRunPassword, TheListingKeepsThePasswordItWasOpenedWith) {
    const Path archive =
        make7z(work / "namen.7z", {{"brief.txt", "vertraulich"}}, {"-mhe=on", std::string("-p") + secret});
    ArchiveModel& m = model();
    m.mode.set(Mode::list);
    m.password.set(secret);
    m.files.set({archive});
    m.start();
    runToEnd();
    ASSERT_TRUE(m.catalogLoaded.get());
    EXPECT_EQ(questionsAsked, 0);
    EXPECT_EQ(m.passwordForDrag(), secret);

    // Listing it again without the page's password: the question's answer.
    m.password.set("");
    m.start();
    ASSERT_TRUE(pumpUntil([&] { return m.passwordRequired.get(); }));
    EXPECT_EQ(m.passwordForDrag(), ""); // the old listing went with the start
    m.extractionPasswordEntry.set(secret);
    m.finishPasswordEntry(false);
    runToEnd();
    ASSERT_TRUE(m.catalogLoaded.get());
    EXPECT_EQ(m.passwordForDrag(), secret);

    m.closeListing();
    EXPECT_FALSE(m.listedArchive.get());
    EXPECT_EQ(m.passwordForDrag(), "");
}

} // namespace
} // namespace loomia::test
