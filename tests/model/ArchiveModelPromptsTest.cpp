/*
 * Tests the two prompts the model drives: the password question for encrypted archives, asked on
 * the main thread or from a worker, and the alert that asks for file access. The password tests
 * log layout changes and answers in one list, so that their order can be checked, and each
 * question must get exactly one answer: the typed text, or none after a cancel, a newer question
 * or the model's teardown. Worker tests go through the harness's manual main queue, which a test
 * drains to run the posted blocks. The file-access tests check the alert texts, that only one
 * alert shows at a time, and which errors count as permission errors.
 */
#include "support/ArchiveModelTestAccess.h"
#include "support/ModelHarness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <thread>

using namespace loomia;
using loomia::test::ModelHarness;
namespace fs = std::filesystem;
using Answer = std::optional<std::string>;

namespace {

struct ArchiveModelPassword : ::testing::Test {
    ModelHarness h;
    std::vector<std::string> events;
    std::vector<Answer> answers;
    // Last, so it goes first: a question still open answers into `answers`.
    std::shared_ptr<ArchiveModel> model = h.make();

    // Set after the model is built, so every layout change from the questions is recorded.
    void SetUp() override {
        model->onCompactLayoutChange = [this] { events.push_back("layout"); };
    }
    // Gives a fresh completion for each question; it logs `answer` and keeps what it received.
    PasswordCompletion::Function completion() {
        return [this](Answer answer) {
            events.push_back("answer");
            answers.push_back(std::move(answer));
        };
    }
};

} // namespace

// `beginPasswordEntry` shows just the file name, raises the height to the password size and
// changes the layout before any answer arrives.
TEST_F(ArchiveModelPassword, ConfirmingAnswersWithTheEntryAfterTheLayoutChange) {
    model->beginPasswordEntry("/in/geheim.7z", false, completion());
    EXPECT_TRUE(model->passwordRequired);
    EXPECT_FALSE(model->passwordWasWrong);
    EXPECT_EQ(model->currentArchive.get(), "geheim.7z");
    EXPECT_EQ(model->compactHeight(), 318);
    EXPECT_EQ(events, std::vector<std::string>{"layout"});

    // An empty field keeps the question open.
    model->finishPasswordEntry(false);
    EXPECT_TRUE(model->passwordRequired);
    EXPECT_TRUE(answers.empty());

    // Spaces are kept: the answer is exactly the field's text, given after the layout changes
    // back, and the field is cleared.
    model->extractionPasswordEntry.set(" pw ");
    model->finishPasswordEntry(false);
    EXPECT_EQ(answers, std::vector<Answer>{" pw "});
    EXPECT_EQ(events, (std::vector<std::string>{"layout", "layout", "answer"}));
    EXPECT_FALSE(model->passwordRequired);
    EXPECT_EQ(model->extractionPasswordEntry.get(), "");
    EXPECT_FALSE(model->operationCancelled());

    // Closed: nothing more happens.
    model->finishPasswordEntry(true);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_FALSE(model->operationCancelled());
}

// Asking again with the wrong-password flag clears the field and uses the taller layout.
TEST_F(ArchiveModelPassword, AWrongPasswordReopensTheQuestionEmpty) {
    model->beginPasswordEntry("/in/a.rar", false, completion());
    model->extractionPasswordEntry.set("falsch");
    model->finishPasswordEntry(false);
    model->beginPasswordEntry("/in/a.rar", true, completion());
    EXPECT_TRUE(model->passwordWasWrong);
    EXPECT_EQ(model->extractionPasswordEntry.get(), "");
    EXPECT_EQ(model->compactHeight(), 338);
}

TEST_F(ArchiveModelPassword, CancellingAnswersNoneAndCancelsTheJob) {
    // A running engine is installed so that the cancel can be seen reaching it.
    ArchiveModelTestAccess::setRunningEngine(*model, std::make_shared<ArchiveEngine>(h.dir.path()));
    model->beginPasswordEntry("/in/a.rar", false, completion());
    model->extractionPasswordEntry.set("halb");
    // Closing answers with none, even though text was typed.
    model->finishPasswordEntry(true);
    EXPECT_EQ(answers, std::vector<Answer>{std::nullopt});
    EXPECT_TRUE(model->operationCancelled());
    EXPECT_TRUE(model->runningEngine()->isCancelled());
    EXPECT_FALSE(model->passwordRequired);
    EXPECT_EQ(model->extractionPasswordEntry.get(), "");
    EXPECT_EQ(events, (std::vector<std::string>{"layout", "layout", "answer"}));

    // A question after the cancellation is answered at once and shows nothing.
    events.clear();
    model->beginPasswordEntry("/in/b.rar", false, completion());
    EXPECT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers.back());
    EXPECT_FALSE(model->passwordRequired);
    // The name stays `a.rar` because the new question is never shown.
    EXPECT_EQ(model->currentArchive.get(), "a.rar");
    EXPECT_EQ(events, std::vector<std::string>{"answer"});
}

TEST_F(ArchiveModelPassword, CancelClosesAnOpenQuestion) {
    ArchiveModelTestAccess::setRunningEngine(*model, std::make_shared<ArchiveEngine>(h.dir.path()));
    model->beginPasswordEntry("/in/a.rar", false, completion());
    model->cancel();
    EXPECT_EQ(answers, std::vector<Answer>{std::nullopt});
    EXPECT_TRUE(model->operationCancelled());
    EXPECT_TRUE(model->runningEngine()->isCancelled());
    EXPECT_FALSE(model->passwordRequired);
}

TEST_F(ArchiveModelPassword, EveryQuestionIsAnsweredExactlyOnce) {
    // Replaced by a newer question: the older one gets none.
    model->beginPasswordEntry("/in/a.rar", false, completion());
    model->beginPasswordEntry("/in/b.rar", false, completion());
    EXPECT_EQ(answers, std::vector<Answer>{std::nullopt});
    model->extractionPasswordEntry.set("pw");
    model->finishPasswordEntry(false);
    EXPECT_EQ(answers, (std::vector<Answer>{std::nullopt, "pw"}));

    // The model goes while the question is open.
    model->beginPasswordEntry("/in/c.rar", false, completion());
    model->onCompactLayoutChange = nullptr;
    // Destroying the model answers the open question with none.
    model.reset();
    EXPECT_EQ(answers, (std::vector<Answer>{std::nullopt, "pw", std::nullopt}));
}

TEST_F(ArchiveModelPassword, AWorkerWaitsForTheAnswerFromTheMainThread) {
    // `passwordQuestion` returns a callable that a worker runs and that waits for the main
    // thread's answer; `drainUntil` runs posted blocks until the question is showing.
    auto ask = model->passwordQuestion("/in/a.rar");
    auto worker = std::async(std::launch::async, [ask] { return ask(true); });
    ASSERT_TRUE(h.queue.drainUntil([&] { return model->passwordRequired.get(); }));
    EXPECT_TRUE(model->passwordWasWrong);
    model->extractionPasswordEntry.set("richtig");
    model->finishPasswordEntry(false);
    EXPECT_EQ(worker.get(), "richtig");
}

TEST_F(ArchiveModelPassword, AWorkerGetsNoneWhenTheModelOrTheQueueIsGone) {
    {
        auto ask = model->passwordQuestion("/in/a.rar");
        auto worker = std::async(std::launch::async, [ask] { return ask(false); });
        // Waits until the worker has posted its block, so the model is destroyed while the
        // question is queued.
        while (h.queue.pending() == 0) {
            std::this_thread::yield();
        }
        model.reset();
        h.queue.drain();
        EXPECT_EQ(worker.get(), std::nullopt);
    }
    {
        // A queue owned by the test, so it can be destroyed before its block has run.
        auto queue = std::make_unique<ManualMainQueue>();
        ArchiveModelServices services = h.services();
        auto other = ArchiveModel::create(h.store, std::nullopt, h.logFile(),
                                          {.mainQueue = *queue,
                                           .dialogs = services.dialogs,
                                           .alerts = services.alerts,
                                           .desktop = services.desktop});
        auto ask = other->passwordQuestion("/in/a.rar");
        auto worker = std::async(std::launch::async, [ask] { return ask(false); });
        while (queue->pending() == 0) {
            std::this_thread::yield();
        }
        // A block dropped without running still releases the worker.
        queue.reset();
        EXPECT_EQ(worker.get(), std::nullopt);
        // The dropped block never showed the question.
        EXPECT_FALSE(other->passwordRequired);
    }
}

// The alert names the path it cannot reach, and confirming it opens the parent folder of that
// path.
TEST(ArchiveModelFileAccess, ThePromptExplainsAndOpensTheFolder) {
    ModelHarness h;
    auto model = h.make();
    model->requestFileAccess("/srv/data/report.pdf");
    ASSERT_EQ(h.alerts.shown.size(), 1u);
    const AlertContent& shown = h.alerts.shown[0];
    EXPECT_EQ(shown.message, "Zugriff auf Dateien und Ordner erlauben");
    EXPECT_EQ(shown.informative,
              "Loomia kann auf diesen Speicherort nicht zugreifen:\n\n/srv/data/report.pdf\n\n"
              "Prüfe die Zugriffsrechte dieses Speicherorts für Loomia. Starte den Vorgang "
              "danach erneut.");
    EXPECT_EQ(shown.confirmButton, "Ordner öffnen");
    EXPECT_EQ(shown.cancelButton, "Abbrechen");
    ASSERT_TRUE(model->fileAccessPrompt().currentAlert());

    // At most one at a time.
    model->requestFileAccess("/srv/other");
    EXPECT_EQ(h.alerts.shown.size(), 1u);

    // Confirming closes the alert and posts the folder opening to the main queue.
    h.alerts.finish(true);
    EXPECT_FALSE(model->fileAccessPrompt().currentAlert());
    // The folder opens only after the alert has gone.
    EXPECT_TRUE(h.desktop.openedFolders.empty());
    h.queue.drain();
    EXPECT_EQ(h.desktop.openedFolders, std::vector<fs::path>{"/srv/data"});
    EXPECT_FALSE(model->error.get());

    model->language.set("en");
    model->requestFileAccess("/srv/out/");
    EXPECT_EQ(h.alerts.shown.back().confirmButton, "Open folder");
    EXPECT_EQ(h.alerts.shown.back().message, "Allow access to files and folders");
    // Declining opens no folder.
    h.alerts.finish(false);
    h.queue.drain();
    EXPECT_EQ(h.desktop.openedFolders.size(), 1u);

    // With alerts shown as sheets, a new request still shows its alert.
    h.alerts.sheet = true;
    model->requestFileAccess("/srv/x");
    EXPECT_EQ(h.alerts.shown.size(), 2u);
}

TEST(ArchiveModelFileAccess, WithoutAWindowOnlyTheErrorIsSet) {
    ModelHarness h;
    // With no window to attach an alert to, only the error text is set.
    h.alerts.window = false;
    auto model = h.make();
    model->requestFileAccess("/srv/x");
    EXPECT_TRUE(h.alerts.shown.empty());
    // In this desktop's words: access to a place is a matter of its permissions.
    EXPECT_EQ(model->error.get(), "Kein Zugriff auf Dateien oder Ordner. Bitte die Zugriffsrechte dieses "
                                  "Speicherorts für Loomia prüfen.");
}

// `EACCES` counts in both the generic and the system category, `EPERM` counts too, and other codes
// and the empty code do not.
TEST(ArchiveModelFileAccess, RecognisesPermissionErrors) {
    using Prompt = FileAccessPermissionPrompt;
    EXPECT_TRUE(Prompt::isPermissionError(std::error_code(EACCES, std::generic_category())));
    EXPECT_TRUE(Prompt::isPermissionError(std::error_code(EACCES, std::system_category())));
    EXPECT_TRUE(Prompt::isPermissionError(std::error_code(EPERM, std::system_category())));
    EXPECT_FALSE(Prompt::isPermissionError(std::error_code(ENOENT, std::system_category())));
    EXPECT_FALSE(Prompt::isPermissionError(std::error_code()));

    // Throws, then judges the caught exception; returns false when nothing was thrown.
    const auto judged = [](auto&& raise) {
        try {
            raise();
        } catch (...) {
            return Prompt::isPermissionError(std::current_exception());
        }
        return false;
    };
    EXPECT_TRUE(judged([] {
        throw fs::filesystem_error("read", "/x", std::make_error_code(std::errc::permission_denied));
    }));
    EXPECT_FALSE(judged([] {
        throw fs::filesystem_error("read", "/x", std::make_error_code(std::errc::no_such_file_or_directory));
    }));
    EXPECT_FALSE(judged([] { throw std::runtime_error("no"); }));
    // Exceptions that are not standard ones, such as a thrown int, do not count.
    EXPECT_FALSE(judged([] { throw 7; }));
    // The underlying error decides when the outer one is not about permission.
    const auto nested = [](std::errc inner) {
        return [inner] {
            try {
                throw std::system_error(std::make_error_code(inner));
            } catch (...) {
                std::throw_with_nested(std::runtime_error("starting the job"));
            }
        };
    };
    EXPECT_TRUE(judged(nested(std::errc::permission_denied)));
    EXPECT_TRUE(judged(nested(std::errc::operation_not_permitted)));
    EXPECT_FALSE(judged(nested(std::errc::no_such_file_or_directory)));
    // A null exception pointer is not a permission error.
    EXPECT_FALSE(Prompt::isPermissionError(std::exception_ptr()));
}
