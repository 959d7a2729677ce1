/*
 * Tests the values the model derives for display: the compact window height, the progress detail
 * text, the remaining time estimate and the actions taken after a job ends. Each test sets plain
 * properties on one harness model and compares one computed result. The test access helper sets
 * the cancelled flag directly.
 */
#include "support/ArchiveModelTestAccess.h"
#include "support/ModelHarness.h"

#include <gtest/gtest.h>

using namespace loomia;
using loomia::test::ModelHarness;
using namespace std::chrono_literals;

// The password question adds the most height, and a wrong password adds more on top; without the
// question, `passwordWasWrong` changes nothing, and an error shown while not busy raises the
// height above the busy size.
TEST(ArchiveModelProgress, CompactHeight) {
    struct Case {
        bool passwordRequired, passwordWasWrong, error, busy;
        double height;
    };
    const Case cases[] = {
        {true, true, true, true, 338},     {true, false, true, true, 318},   {false, true, true, false, 306},
        {false, false, true, true, 220},   {false, false, false, true, 220}, {false, true, false, false, 174},
        {false, false, false, false, 174},
    };
    ModelHarness h;
    auto model = h.make();
    for (const Case& c : cases) {
        model->passwordRequired.set(c.passwordRequired);
        model->passwordWasWrong.set(c.passwordWasWrong);
        model->error.set(c.error ? std::optional<std::string>("Fehler") : std::nullopt);
        model->busy.set(c.busy);
        EXPECT_EQ(model->compactHeight(), c.height)
            << c.passwordRequired << c.passwordWasWrong << c.error << c.busy;
    }
}

// With no usable expected count, including -1, the text says that the tool reports progress; with
// a count it reads as done of expected entries.
TEST(ArchiveModelProgress, ProgressDetail) {
    ModelHarness h;
    auto model = h.make();
    model->completedEntries.set(12);
    EXPECT_EQ(model->progressDetail(), "Fortschritt wird vom Archivwerkzeug ermittelt.");
    model->expectedEntries.set(-1);
    model->language.set("en");
    EXPECT_EQ(model->progressDetail(), "Progress is reported by the archive tool.");
    model->expectedEntries.set(40000);
    EXPECT_EQ(model->progressDetail(), "12 of 40000 entries");
    model->language.set("de");
    EXPECT_EQ(model->progressDetail(), "12 von 40000 Einträgen");
}

// Estimate = elapsed × (1 − fraction) / fraction, truncated to whole seconds: 62.5 s at 0.25 gives
// 187.5 s, shown as 3 min 7 s. The 10 h case shows a cap at 1440 minutes.
TEST(ArchiveModelProgress, RemainingTime) {
    const auto start = std::chrono::system_clock::time_point{} + 1000h;
    struct Case {
        std::optional<double> fraction;
        std::chrono::milliseconds elapsed;
        bool busy, passwordRequired;
        std::string language;
        std::optional<std::string> text;
    };
    const std::optional<std::string> none;
    // No estimate at a fraction of 0.02 or less, at 1, under 5 s elapsed, without a fraction, when
    // not busy, or while a password is asked.
    const Case cases[] = {
        {0.5, 10s, true, false, "en", "About 0m 10s remaining"},
        {0.5, 10s, true, false, "de", "Noch ca. 0 Min. 10 Sek."},
        {0.25, 62500ms, true, false, "de", "Noch ca. 3 Min. 7 Sek."},
        // Truncated to 0, shown as one second.
        {0.999, 6s, true, false, "en", "About 0m 1s remaining"},
        {0.021, 10h, true, false, "en", "About 1440m 0s remaining"},
        {0.021, 5s, true, false, "de", "Noch ca. 3 Min. 53 Sek."},
        {0.02, 10s, true, false, "en", none},
        {1.0, 10s, true, false, "en", none},
        {0.5, 4900ms, true, false, "en", none},
        {0.5, 5s, true, false, "en", "About 0m 5s remaining"},
        {std::nullopt, 10s, true, false, "en", none},
        {0.5, 10s, false, false, "en", none},
        {0.5, 10s, true, true, "en", none},
    };
    ModelHarness h;
    auto model = h.make();
    for (const Case& c : cases) {
        model->busy.set(c.busy);
        model->passwordRequired.set(c.passwordRequired);
        model->language.set(c.language);
        model->jobFraction.set(c.fraction);
        model->jobStartedAt.set(start);
        EXPECT_EQ(model->remainingTime(start + c.elapsed), c.text)
            << c.fraction.value_or(-1) << " after " << c.elapsed.count() << " ms";
    }
    model->jobStartedAt.set(std::nullopt);
    model->jobFraction.set(0.5);
    EXPECT_EQ(model->remainingTime(start), none);
}

// With all three options on, a successful pack reveals and quits and a successful unpack opens a
// window; failure, cancellation, list and test do nothing.
TEST(ArchiveModelProgress, CompletionActions) {
    ModelHarness h;
    auto model = h.make();
    model->revealAfterPacking.set(true);
    model->closeAfterPacking.set(true);
    model->openAfterUnpacking.set(true);

    struct Case {
        Mode mode;
        bool succeeded, cancelled;
        ArchiveCompletionActions actions;
    };
    const Case cases[] = {
        {Mode::pack, true, false, {.reveal = true, .openWindow = false, .quit = true}},
        {Mode::unpack, true, false, {.reveal = false, .openWindow = true, .quit = false}},
        {Mode::pack, false, false, {}},
        {Mode::pack, true, true, {}},
        {Mode::list, true, false, {}},
        {Mode::test, true, false, {}},
    };
    for (const Case& c : cases) {
        model->mode.set(c.mode);
        ArchiveModelTestAccess::setCancelled(*model, c.cancelled);
        EXPECT_EQ(model->completionActions(c.succeeded), c.actions)
            << rawValue(c.mode) << c.succeeded << c.cancelled;
    }
    // The drag resource is the `resources` folder inside the harness directory.
    EXPECT_EQ(model->resourceURLForDrag(), h.dir / "resources");
}
