// The main window's content in its work modes.
#include "ScreenRegistry.h"
#include "ui/main/ContentView.h"

namespace loomia::screens {

namespace {

// The main window's default size.
std::unique_ptr<QWidget> mainWindow(ScreenContext& context) {
    auto view = std::make_unique<ContentView>(context.model);
    view->resize(800, 620);
    return view;
}

std::unique_ptr<QWidget> packWithFiles(ScreenContext& context) {
    ArchiveModel& model = *context.model;
    model.files.set({"/home/ana/Fotos/Sommer 2026", "/home/ana/Dokumente/Rechnung-Juli.pdf"});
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
const ScreenRegistration busy{Screen{
    .name = QStringLiteral("main-unpack-busy"),
    .description = QStringLiteral("main window, extracting"),
    .build = unpackBusy,
}};

} // namespace

} // namespace loomia::screens
