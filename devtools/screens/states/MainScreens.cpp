// The main window's content in its work modes.
#include "ScreenRegistry.h"
#include "ui/main/CompletionActionsCard.h"
#include "ui/main/ContentView.h"

namespace loomia::screens {

namespace {

// The main window's default size.
std::unique_ptr<QWidget> mainWindow(ScreenContext& context) {
    auto view = std::make_unique<ContentView>(context.model);
    view->resize(800, 620);
    return view;
}

// The main window made tall enough to show the whole work area, with the
// tray present (the background-quit caption depends on it).
std::unique_ptr<QWidget> tallWindow(ScreenContext& context, int height) {
    auto view = mainWindow(context);
    for (auto* card : view->findChildren<CompletionActionsCard*>()) {
        card->setTrayAvailability([] { return true; });
    }
    view->resize(800, height);
    return view;
}

std::unique_ptr<QWidget> packWithFiles(ScreenContext& context) {
    ArchiveModel& model = *context.model;
    model.files.set({"/home/ana/Fotos/Sommer 2026", "/home/ana/Dokumente/Rechnung-Juli.pdf"});
    model.packDestination.set(
        std::filesystem::path("/home/ana/Dokumente/Archive/Kundenprojekte 2026/"
                              "Abgaben und Sicherungen/Quartal 3 – Juli bis September"));
    model.revealAfterPacking.set(true);
    model.openAfterPacking.set(true);
    return tallWindow(context, 1250);
}

std::unique_ptr<QWidget> packSplitCustom(ScreenContext& context) {
    ArchiveModel& model = *context.model;
    model.files.set({"/home/ana/Videos/Hochzeit-Rohmaterial"});
    model.format.set(ArchiveFormat::seven);
    model.split.set("Eigene Größe");
    model.customSize.set("750");
    model.compression.set(5);
    model.archiveName.set("Hochzeit 2026");
    model.packDestination.set(std::filesystem::path("/home/ana/Archive"));
    model.password.set("geheim");
    return tallWindow(context, 1215);
}

std::unique_ptr<QWidget> packTar(ScreenContext& context) {
    ArchiveModel& model = *context.model;
    model.files.set({"/home/ana/Projekte/loomia-site"});
    model.format.set(ArchiveFormat::tar);
    model.showMenuBar.set(false);
    return tallWindow(context, 925);
}

std::unique_ptr<QWidget> unpackWaiting(ScreenContext& context) {
    ArchiveModel& model = *context.model;
    model.mode.set(Mode::unpack);
    model.files.set({"/home/ana/Downloads/projekt.7z", "/home/ana/Downloads/fotos-2026-sommer-urlaub.zip"});
    model.trashAfterUnpacking.set(true);
    model.closeAfterUnpacking.set(true);
    return tallWindow(context, 965);
}

std::unique_ptr<QWidget> testMode(ScreenContext& context) {
    ArchiveModel& model = *context.model;
    model.mode.set(Mode::test);
    model.files.set({"/home/ana/Downloads/backup.tar.gz"});
    return mainWindow(context);
}

std::unique_ptr<QWidget> unpackBusy(ScreenContext& context) {
    ArchiveModel& model = *context.model;
    model.mode.set(Mode::unpack);
    model.files.set({"/home/ana/Downloads/projekt.7z"});
    model.busy.set(true);
    model.status.set("Entpacke …");
    return mainWindow(context);
}

std::unique_ptr<QWidget> unpackQueue(ScreenContext& context) {
    ArchiveModel& model = *context.model;
    model.mode.set(Mode::unpack);
    model.unpackDestination.set(std::filesystem::path("/home/ana/Entpackt"));
    model.files.set({"/home/ana/Downloads/projekt.7z", "/home/ana/Downloads/fotos-2026-sommer-urlaub.zip",
                     "/home/ana/Downloads/backup.tar.gz"});
    model.queue.set({
        ArchiveQueueItem{.id = 0,
                         .archive = "/home/ana/Downloads/projekt.7z",
                         .state = ArchiveQueueItem::State::completed,
                         .output = "/home/ana/Entpackt/projekt"},
        ArchiveQueueItem{.id = 1,
                         .archive = "/home/ana/Downloads/fotos-2026-sommer-urlaub.zip",
                         .state = ArchiveQueueItem::State::failed,
                         .message = "Das Archiv ist beschädigt oder unvollständig."},
        ArchiveQueueItem{.id = 2,
                         .archive = "/home/ana/Downloads/backup.tar.gz",
                         .state = ArchiveQueueItem::State::cancelled},
    });
    model.appendLog("Entpacke projekt.7z\nFertig.\n", "");
    model.status.set("Fertig");
    model.result.set(std::filesystem::path("/home/ana/Entpackt/projekt"));
    return mainWindow(context);
}

const ScreenRegistration queue{Screen{
    .name = QStringLiteral("main-unpack-queue"),
    .description = QStringLiteral("main window, extract mode after a run with three archives"),
    .build = unpackQueue,
}};
const ScreenRegistration empty{Screen{
    .name = QStringLiteral("main-pack-empty"),
    .description = QStringLiteral("main window, pack mode, nothing chosen"),
    .build = mainWindow,
}};
const ScreenRegistration files{Screen{
    .name = QStringLiteral("main-pack-files"),
    .description = QStringLiteral("main window, pack mode, two inputs"),
    .build = packWithFiles,
}};
const ScreenRegistration splitCustom{Screen{
    .name = QStringLiteral("main-pack-split-custom"),
    .description = QStringLiteral("main window, pack mode, 7Z split at a custom size"),
    .build = packSplitCustom,
}};
const ScreenRegistration tar{Screen{
    .name = QStringLiteral("main-pack-tar"),
    .description = QStringLiteral("main window, pack mode, TAR (no split, no compression, no password)"),
    .build = packTar,
}};
const ScreenRegistration waiting{Screen{
    .name = QStringLiteral("main-unpack-waiting"),
    .description = QStringLiteral("main window, extract mode, two archives waiting"),
    .build = unpackWaiting,
}};
const ScreenRegistration test{Screen{
    .name = QStringLiteral("main-test"),
    .description = QStringLiteral("main window, verify mode, one archive"),
    .build = testMode,
}};
const ScreenRegistration busy{Screen{
    .name = QStringLiteral("main-unpack-busy"),
    .description = QStringLiteral("main window, extracting"),
    .build = unpackBusy,
}};

} // namespace

} // namespace loomia::screens
