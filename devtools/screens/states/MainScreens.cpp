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
