// The main window's content in its work modes.
#include "ScreenRegistry.h"
#include "ui/main/CompletionActionsCard.h"
#include "ui/main/ContentView.h"
#include "ui/main/ErrorAlert.h"
#include "ui/main/LogSection.h"
#include "ui/main/WorkArea.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QScrollBar>
#include <QToolButton>

namespace loomia::screens {

namespace {

// The main window's default size.
std::unique_ptr<QWidget> mainWindow(ScreenContext& context) {
    // Every screen below fills the model first and only then calls this, so the ContentView is
    // created over state that has already been prepared. The plain 800 x 620 size is also the
    // "main-pack-empty" screen itself.
    auto view = std::make_unique<ContentView>(context.model);
    view->resize(800, 620);
    return view;
}

// The main window made tall enough to show the whole work area, with the
// tray present (the background-quit caption depends on it).
std::unique_ptr<QWidget> tallWindow(ScreenContext& context, int height) {
    auto view = mainWindow(context);
    // The loop covers every CompletionActionsCard found among the view's descendants. If there are
    // none, it does nothing.
    for (auto* card : view->findChildren<CompletionActionsCard*>()) {
        card->setTrayAvailability([] { return true; });
    }
    // The height is resized only after the cards have been changed. Each caller passes the height
    // its state needs: 1250, 1215, 925 or 965.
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

// A folder of photos dropped at once, some names too long for their rows.
std::unique_ptr<QWidget> packManyFiles(ScreenContext& context) {
    std::vector<std::filesystem::path> photos;
    // Makes 10,000 paths. When i is divisible by 3 (3, 6, … 9999, which is 3333 paths) the long
    // sunset name is used; for example, i = 3 ends in "Abendstimmung 3.jpg" while i = 4 gives
    // "IMG_4.jpg".
    for (int i = 1; i <= 10'000; ++i) {
        const std::string number = std::to_string(i);
        photos.emplace_back("/home/ana/Bilder/Urlaub 2026/" +
                            (i % 3 == 0 ? "Sonnenuntergang am Strand von Sylt mit der ganzen Familie und den "
                                          "Grosseltern, Abendstimmung " +
                                              number + ".jpg"
                                        : "IMG_" + number + ".jpg"));
    }
    // These inputs go through model.accept rather than files.set, unlike the other screens.
    context.model->accept(photos);
    return mainWindow(context);
}

std::unique_ptr<QWidget> packSplitCustom(ScreenContext& context) {
    ArchiveModel& model = *context.model;
    model.files.set({"/home/ana/Videos/Hochzeit-Rohmaterial"});
    model.format.set(ArchiveFormat::seven);
    // The split is chosen by its German label text and the custom size is a string, because that
    // is how these fields are set.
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
    // busy and a status text are set directly, with no queue or result, so the view shows a run
    // that is still going.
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
    // There is one item for each of three end states, with ids 0 to 2 in the order of files. Only
    // the completed item has an output and only the failed item has a message.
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
    // The log text is the first argument; the second is left empty.
    model.appendLog("Entpacke projekt.7z\nFertig.\n", "");
    model.status.set("Fertig");
    model.result.set(std::filesystem::path("/home/ana/Entpackt/projekt"));
    return mainWindow(context);
}

// There is one directory entry, which has no size (std::nullopt), and five files. The file helper
// passes the path both as the first and the last argument. "Skizze.png" lies under "Entwürfe".
std::vector<ArchiveEntry> listing() {
    const auto file = [](const char* path, std::uint64_t size, const char* modified) {
        return ArchiveEntry(path, false, size, modified, path);
    };
    return {
        ArchiveEntry("Entwürfe", true, std::nullopt, "2026-03-02 09:15:00", "Entwürfe"),
        file("Entwürfe/Skizze.png", 918'220, "2026-02-11 21:30:00"),
        file("Bericht 2026.pdf", 2'482'113, "2026-03-01 17:42:10"),
        file("Notizen.txt", 4'210, "2026-02-28 08:03:55"),
        file("Präsentation.odp", 12'804'332, "2026-03-02 09:14:47"),
        file("Daten.csv", 88'412, "2026-01-31 12:34:56"),
    };
}

// List mode after a listing, as the list run leaves the model.
std::unique_ptr<QWidget> listContents(ScreenContext& context) {
    ArchiveModel& model = *context.model;
    const std::filesystem::path archive = "/home/ana/Downloads/Projektunterlagen-2026.zip";
    model.mode.set(Mode::list);
    model.files.set({archive});
    model.archiveEntries.set(listing());
    model.listedArchive.set(archive);
    model.catalogLoaded.set(true);
    model.appendLog("Liste Projektunterlagen-2026.zip\n", "");
    model.status.set("Erfolgreich abgeschlossen");
    auto view = mainWindow(context);
    // Handles the events posted while the view was built over the filled listing, so they are
    // dealt with before the widget is returned.
    QCoreApplication::processEvents();
    return view;
}

// A listing whose names are encrypted, asking again after a wrong password.
std::unique_ptr<QWidget> listPassword(ScreenContext& context) {
    ArchiveModel& model = *context.model;
    model.mode.set(Mode::list);
    model.files.set({"/home/ana/Downloads/Vertraulich.7z"});
    model.busy.set(true);
    model.status.set("Inhalt anzeigen läuft …");
    // The callback ignores whatever answer it gets. Setting extractionPasswordEntry afterwards
    // puts text into the password field.
    model.beginPasswordEntry("/home/ana/Downloads/Vertraulich.7z", true, [](std::optional<std::string>) {});
    model.extractionPasswordEntry.set("geheim");
    auto view = mainWindow(context);
    QCoreApplication::processEvents();
    return view;
}

std::unique_ptr<QWidget> listEmpty(ScreenContext& context) {
    context.model->mode.set(Mode::list);
    return mainWindow(context);
}

// The member pointer picks which Published<bool> to switch on. The four sheet and page screens at
// the end use it with different flags.
std::unique_ptr<QWidget> withFlag(ScreenContext& context, Published<bool> ArchiveModel::*flag) {
    (context.model.get()->*flag).set(true);
    return mainWindow(context);
}

// The alert is a window of its own; the still draws it where the desktop
// centres it over the main window.
std::unique_ptr<QWidget> withError(ScreenContext& context) {
    ArchiveModel& model = *context.model;
    model.mode.set(Mode::unpack);
    model.files.set({"/home/ana/Downloads/projekt.rar"});
    model.error.set("UnRAR meldet: Das Archiv ist beschädigt. Hinweise von RARLAB beachten.");
    auto view = mainWindow(context);
    // The static_cast holds because mainWindow always creates a ContentView.
    QMessageBox* box = static_cast<ContentView*>(view.get())->errorAlert()->box();
    // Qt::Widget turns the alert from a dialog window into an ordinary child. Changing the flags
    // and the parent hides a Qt widget, which is why show() follows.
    box->setWindowFlags(Qt::Widget);
    box->setParent(view.get());
    // A window paints its own ground; as a child the box must ask for it.
    box->setAutoFillBackground(true);
    box->show();
    box->adjustSize();
    // adjustSize runs first so that the width and height used here are the box's fitted size. The
    // box is centred horizontally and placed a third of the way down: an 800 x 620 view with a 400
    // x 200 box gives (200, 140).
    box->move((view->width() - box->width()) / 2, (view->height() - box->height()) / 3);
    return view;
}

// A run's log, opened and scrolled into view, with one line wider than the card.
std::unique_ptr<QWidget> logOpen(ScreenContext& context) {
    ArchiveModel& model = *context.model;
    model.files.set({"/home/ana/Fotos/Sommer 2026"});
    model.packDestination.set(std::filesystem::path("/home/ana/Archive"));
    model.appendLog(
        "Packe Sommer 2026 → Sommer 2026.rar\n"
        "rar a -m3 -ep1 -idq /home/ana/Archive/Sommer 2026.rar /home/ana/Fotos/Sommer 2026/"
        "IMG_0001.jpg /home/ana/Fotos/Sommer 2026/IMG_0002.jpg /home/ana/Fotos/Sommer 2026/IMG_0003.jpg\n"
        "Hinzufügen IMG_0001.jpg  OK\nHinzufügen IMG_0002.jpg  OK\nHinzufügen IMG_0003.jpg  OK\n"
        "Fertig.\n",
        "");
    model.status.set("Erfolgreich abgeschlossen");
    model.result.set(std::filesystem::path("/home/ana/Archive/Sommer 2026.rar"));
    auto view = mainWindow(context);
    WorkArea* area = static_cast<ContentView*>(view.get())->workArea();
    // Checking the disclosure is what opens the log section.
    area->logSection()->disclosure()->setChecked(true);
    // The view is shown and events are processed so that the layout, and with it the scroll bar's
    // range, is computed with the log open before maximum() is read. The view is hidden again
    // afterwards, so it is returned hidden like the other screens.
    view->show();
    QCoreApplication::processEvents();
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    view->hide();
    return view;
}

// Each object registers one screen by name during static initialization. The build functions are
// the builders above.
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
const ScreenRegistration manyFiles{Screen{
    .name = QStringLiteral("main-pack-many"),
    .description =
        QStringLiteral("main window, pack mode, 10,000 inputs, long names shortened in the middle"),
    .build = packManyFiles,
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

const ScreenRegistration listEmptyScreen{Screen{
    .name = QStringLiteral("main-list-empty"),
    .description = QStringLiteral("main window, contents mode, nothing chosen"),
    .build = listEmpty,
}};
const ScreenRegistration listContentsScreen{Screen{
    .name = QStringLiteral("main-list-contents"),
    .description = QStringLiteral("main window, contents mode with a loaded listing"),
    .build = listContents,
}};
const ScreenRegistration listPasswordScreen{Screen{
    .name = QStringLiteral("main-list-password"),
    .description = QStringLiteral("main window, contents mode asking for the password of encrypted names"),
    .build = listPassword,
}};
// These lambdas bind one member pointer each, so four screens share withFlag and differ only in
// which flag they set.
const ScreenRegistration formats{Screen{
    .name = QStringLiteral("main-formats"),
    .description = QStringLiteral("main window with the formats sheet"),
    .build = [](ScreenContext& context) { return withFlag(context, &ArchiveModel::showFormats); },
}};
const ScreenRegistration settings{Screen{
    .name = QStringLiteral("main-settings"),
    .description = QStringLiteral("main window on the settings page"),
    .build = [](ScreenContext& context) { return withFlag(context, &ArchiveModel::showSettings); },
}};
const ScreenRegistration about{Screen{
    .name = QStringLiteral("main-about"),
    .description = QStringLiteral("main window on the about page"),
    .build = [](ScreenContext& context) { return withFlag(context, &ArchiveModel::showInfo); },
}};
const ScreenRegistration licenses{Screen{
    .name = QStringLiteral("main-licenses"),
    .description = QStringLiteral("main window with the licences sheet"),
    .build = [](ScreenContext& context) { return withFlag(context, &ArchiveModel::showLicenses); },
}};
const ScreenRegistration error{Screen{
    .name = QStringLiteral("main-error"),
    .description = QStringLiteral("main window with an error notice naming the RAR tools"),
    .build = withError,
}};
const ScreenRegistration log{Screen{
    .name = QStringLiteral("main-log-open"),
    .description = QStringLiteral("main window, pack mode after a run, log opened"),
    .build = logOpen,
}};

} // namespace

} // namespace loomia::screens
