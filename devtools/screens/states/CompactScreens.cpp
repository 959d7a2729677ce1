// The compact progress window in each phase of a run.
#include "ScreenRegistry.h"
#include "ui/compact/CompactProgressView.h"

#include <chrono>

namespace loomia::screens {

namespace {

// A run of five archives, extracting the second.
void running(ArchiveModel& model) {
    // Sets every progress value the window reads: archive 2 of 5, 120 of 480 entries, fraction
    // 0.42 and job fraction 0.25, and long archive and entry names.
    model.mode.set(Mode::unpack);
    model.busy.set(true);
    model.currentArchive.set("Urlaubsfotos-Sommer-2026-Teil-2-von-5-hochaufgeloest.rar");
    model.currentEntry.set("DCIM/100CAMERA/Strand/Abendlicht/IMG_4821-bearbeitet.jpg");
    model.currentInputBytes.set(734'003'200);
    model.currentIndex.set(2);
    model.totalArchives.set(5);
    model.completedEntries.set(120);
    model.expectedEntries.set(480);
    model.fraction.set(0.42);
    model.jobFraction.set(0.25);
    // The start lies 95 seconds before the screen is built, so the elapsed time comes out about
    // the same on every run.
    model.jobStartedAt.set(std::chrono::system_clock::now() - std::chrono::seconds(95));
}

// Builds on running, then marks all five archives done at fraction 1 and clears busy.
void finished(ArchiveModel& model) {
    running(model);
    model.currentIndex.set(5);
    model.fraction.set(1.0);
    model.busy.set(false);
}

// With wrong set, the password field is also filled, so the wrong-password screen shows an entry
// while the first prompt's field stays empty.
void prompting(ArchiveModel& model, bool wrong) {
    running(model);
    model.passwordRequired.set(true);
    model.passwordWasWrong.set(wrong);
    if (wrong) {
        model.extractionPasswordEntry.set("geheim");
    }
}

// Starts from finished so busy is false, then moves fraction and index back to where the run
// stopped, 0.61 in archive 2, and sets the error last.
void failed(ArchiveModel& model, std::string error) {
    finished(model);
    model.fraction.set(0.61);
    model.currentIndex.set(2);
    model.error.set(std::move(error));
}

// The state is applied before the view is constructed, so the view starts from it. adjustSize
// gives the window its natural size, which the tool then uses as the picture size.
std::unique_ptr<QWidget> compact(ScreenContext& context, void (*state)(ArchiveModel&)) {
    state(*context.model);
    auto view = std::make_unique<CompactProgressView>(context.model);
    view->adjustSize();
    return view;
}

// An array of registrations registers its elements in array order during static initialisation,
// and this gives the listing order.
const ScreenRegistration registrations[]{
    ScreenRegistration{Screen{
        .name = QStringLiteral("compact-running"),
        .description = QStringLiteral("compact window: extracting archive 2 of 5 at 42 %"),
        .build = [](ScreenContext& c) { return compact(c, running); },
    }},
    ScreenRegistration{Screen{
        .name = QStringLiteral("compact-indeterminate"),
        .description = QStringLiteral("compact window: packing, the tool reports no fraction"),
        .build =
            [](ScreenContext& c) {
                // Packing a single archive with nullopt fractions, no input byte count and zero
                // expected entries, so the window has no fraction to show.
                return compact(c, [](ArchiveModel& model) {
                    running(model);
                    model.mode.set(Mode::pack);
                    model.fraction.set(std::nullopt);
                    model.jobFraction.set(std::nullopt);
                    model.expectedEntries.set(0);
                    model.currentInputBytes.set(std::nullopt);
                    model.currentArchive.set("Projektordner.rar");
                    model.currentIndex.set(1);
                    model.totalArchives.set(1);
                });
            },
    }},
    ScreenRegistration{Screen{
        .name = QStringLiteral("compact-password"),
        .description = QStringLiteral("compact window: the password prompt, field empty and focused"),
        .build =
            [](ScreenContext& c) { return compact(c, [](ArchiveModel& model) { prompting(model, false); }); },
    }},
    ScreenRegistration{Screen{
        .name = QStringLiteral("compact-password-wrong"),
        .description = QStringLiteral("compact window: the prompt after a wrong password"),
        .build =
            [](ScreenContext& c) { return compact(c, [](ArchiveModel& model) { prompting(model, true); }); },
    }},
    ScreenRegistration{Screen{
        .name = QStringLiteral("compact-success"),
        .description = QStringLiteral("compact window: the run finished"),
        .build = [](ScreenContext& c) { return compact(c, finished); },
    }},
    ScreenRegistration{Screen{
        .name = QStringLiteral("compact-cancelled"),
        .description = QStringLiteral("compact window: the run was cancelled"),
        .build =
            [](ScreenContext& c) {
                // Starts from a finished run, moves progress back to 0.3 in archive 2, then calls
                // the model's own cancel.
                return compact(c, [](ArchiveModel& model) {
                    finished(model);
                    model.fraction.set(0.3);
                    model.currentIndex.set(2);
                    model.cancel();
                });
            },
    }},
    ScreenRegistration{Screen{
        .name = QStringLiteral("compact-error"),
        .description = QStringLiteral("compact window: extraction interrupted by a short error"),
        .build =
            [](ScreenContext& c) {
                // A one-line error, to compare with the long one below.
                return compact(
                    c, [](ArchiveModel& model) { failed(model, "Die Ausgabedatei wurde nicht gefunden."); });
            },
    }},
    ScreenRegistration{Screen{
        .name = QStringLiteral("compact-error-long"),
        .description = QStringLiteral("compact window: an error longer than its 74-point box"),
        .build =
            [](ScreenContext& c) {
                return compact(c, [](ArchiveModel& model) {
                    // Several lines joined by line feeds, long enough to exceed the box the
                    // description names.
                    failed(model,
                           "Vorgang fehlgeschlagen (Code 2). Details stehen im Protokoll. Prüfe Passwort, "
                           "Archivteile und freien Speicher.\nFehler in Urlaubsfotos.part2.rar: CRC-Fehler "
                           "in DCIM/100CAMERA/IMG_4821.jpg\nFehler in Urlaubsfotos.part2.rar: CRC-Fehler in "
                           "DCIM/100CAMERA/IMG_4822.jpg\nFehler in Urlaubsfotos.part2.rar: Unerwartetes "
                           "Archivende\nFehler in Urlaubsfotos.part3.rar: Archivteil fehlt");
                });
            },
    }},
};

} // namespace

} // namespace loomia::screens
