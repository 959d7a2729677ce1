// The two windows as the desktop shows them: the main window cut to its two
// panes with the gold contour and its own window buttons, and the compact
// progress window at the height the coordinator gives it.
#include "EnvironmentPreview.h"
#include "ScreenRegistry.h"
#include "app/GlassProgressWindow.h"
#include "app/MainWindow.h"
#include "ui/compact/CompactProgressView.h"

#include <chrono>
#include <cmath>

namespace loomia::screens {

namespace {

std::unique_ptr<QWidget> mainWindow(ScreenContext& context) {
    ArchiveModel& model = *context.model;
    model.mode.set(Mode::unpack);
    model.unpackDestination.set(std::filesystem::path("/home/ana/Entpackt"));
    model.files.set({"/home/ana/Downloads/projekt.7z"});
    auto window = std::make_unique<MainWindow>(context.model);
    window->resize(800, 620);
    return window;
}

// Without a compositor: opaque fills, and the mask alone cuts the panes.
std::unique_ptr<QWidget> opaqueMainWindow(ScreenContext& context) {
    const UiEnvironment previous = UiEnvironment::current();
    const UiEnvironment opaque{.reduceTransparency = true, .reduceMotion = true};
    // The window decides on its mask when it is first shown and resized.
    UiEnvironment::override(opaque);
    std::unique_ptr<QWidget> window = mainWindow(context);
    // The preview fits its content to its size hint; the window keeps its own.
    window->setFixedSize(window->size());
    auto preview = std::make_unique<EnvironmentPreview>(window.release(), opaque);
    UiEnvironment::override(previous);
    return preview;
}

std::unique_ptr<QWidget> compactWindow(ScreenContext& context) {
    ArchiveModel& model = *context.model;
    model.mode.set(Mode::unpack);
    model.busy.set(true);
    model.compactMode.set(true);
    model.currentArchive.set("projekt.7z");
    model.currentEntry.set("Quellen/Bilder/Titelseite.png");
    model.currentIndex.set(1);
    model.totalArchives.set(1);
    model.completedEntries.set(312);
    model.expectedEntries.set(1024);
    model.fraction.set(0.3);
    model.jobFraction.set(0.3);
    model.jobStartedAt.set(std::chrono::system_clock::now() - std::chrono::seconds(12));
    auto* view = new CompactProgressView(context.model);
    auto window = std::make_unique<GlassProgressWindow>(view);
    // As the coordinator fits it.
    window->setFixedSize(GlassProgressWindow::contentWidth, view->preferredHeight());
    return window;
}

// The smallest main window with the licences sheet over the about page:
// the sheet covers the outline and the window buttons and scrolls inside.
std::unique_ptr<QWidget> mainWindowWithLicences(ScreenContext& context) {
    context.model->showInfo.set(true);
    context.model->showLicenses.set(true);
    auto window = std::make_unique<MainWindow>(context.model);
    window->resize(760, 560);
    return window;
}

const ScreenRegistration registrations[]{
    ScreenRegistration{Screen{
        .name = QStringLiteral("window-main"),
        .description = QStringLiteral("the main window: two panes, gold contour, window buttons, 800 x 620"),
        .build = mainWindow,
    }},
    ScreenRegistration{Screen{
        .name = QStringLiteral("window-main-opaque"),
        .description = QStringLiteral("the main window without a compositor: opaque, cut by its mask"),
        .build = opaqueMainWindow,
    }},
    ScreenRegistration{Screen{
        .name = QStringLiteral("window-licenses"),
        .description = QStringLiteral("the smallest main window with the licences sheet, 760 x 560"),
        .build = mainWindowWithLicences,
    }},
    ScreenRegistration{Screen{
        .name = QStringLiteral("window-compact"),
        .description = QStringLiteral("the compact progress window while extracting, 325 wide"),
        .build = compactWindow,
    }},
};

} // namespace

} // namespace loomia::screens
