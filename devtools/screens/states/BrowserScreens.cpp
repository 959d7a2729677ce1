// The archive contents browser over a small made-up listing.
#include "ScreenRegistry.h"
#include "model/ArchiveModel.h"
#include "ui/browser/ArchiveBrowserView.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace loomia::screens {

namespace {

// A listing that mixes folder entries with and without a size, files nested two levels deep, files
// under a folder that has no entry of its own, names with umlauts and spaces, and one file with an
// empty date.
std::vector<ArchiveEntry> sampleListing() {
    // Each file's identifier is entry- followed by its path, and the selection screens below rely
    // on this: Daten.csv gets entry-Daten.csv.
    const auto file = [](const char* path, std::uint64_t size, const char* modified) {
        return ArchiveEntry(path, false, size, modified, std::string("entry-") + path);
    };
    return {
        ArchiveEntry("Dokumente", true, std::nullopt, "2024-03-02 09:15:00", "entry-Dokumente"),
        file("Dokumente/Bericht 2024.pdf", 2'482'113, "2024-03-01 17:42:10"),
        file("Dokumente/Notizen.txt", 4'210, "2024-02-28 08:03:55"),
        file("Dokumente/Entwürfe/Skizze.png", 918'220, "2024-02-11 21:30:00"),
        file("Dokumente/Entwürfe/Gliederung.md", 1'532, "2024-02-10 10:00:00"),
        file("Bilder/Urlaub am Meer.jpg", 5'120'400, "2023-08-19 14:22:31"),
        file("Bilder/Strand.png", 3'004'117, "2023-08-19 14:25:02"),
        file("Daten.csv", 88'412, "2024-01-31 12:34:56"),
        file("README", 1'024, "2024-01-05 11:11:11"),
        file("Präsentation.odp", 12'804'332, "2024-03-02 09:14:47"),
        file("setup.sh", 2'310, ""),
        ArchiveEntry("musik", true, 4096, "2023-12-24 18:00:00", "entry-musik"),
        file("musik/Lied.mp3", 7'340'032, "2023-12-24 18:00:00"),
    };
}

// The browser in the main window's contents panel, after a listing.
std::unique_ptr<ArchiveBrowserView> browser(ScreenContext& context, bool empty = false) {
    // The model values are set before the view exists, so the view is constructed over a listed
    // archive. With empty set, the same archive path has an empty entry list.
    context.model->listedArchive.set(std::filesystem::path("/home/anna/Downloads/Projektunterlagen.zip"));
    context.model->archiveEntries.set(empty ? std::vector<ArchiveEntry>{} : sampleListing());
    auto view = std::make_unique<ArchiveBrowserView>(context.model);
    view->resize(640, 520);
    // Let the view take the listing it was built over before the state is set.
    QCoreApplication::processEvents();
    return view;
}

// One more pass of the event loop, so the change each screen made after building, such as opening
// a folder or selecting, reaches the view before it is handed back.
std::unique_ptr<QWidget> finished(std::unique_ptr<ArchiveBrowserView> view) {
    QCoreApplication::processEvents();
    return view;
}

// A linear search of the view's current rows by exact path. It returns a copy of the first match,
// or nullopt when no row matches.
std::optional<ArchiveEntry> row(const ArchiveBrowserView& view, const std::string& path) {
    for (std::size_t index = 0; index < view.rows().size(); ++index) {
        if (view.rows()[index].path == path) {
            return view.rows()[index];
        }
    }
    return std::nullopt;
}

const ScreenRegistration top{Screen{
    .name = QStringLiteral("browser-top"),
    .description = QStringLiteral("contents browser at the archive's top level"),
    .build = [](ScreenContext& context) { return finished(browser(context)); },
}};

const ScreenRegistration folder{Screen{
    .name = QStringLiteral("browser-folder"),
    .description = QStringLiteral("contents browser inside a folder"),
    .build =
        [](ScreenContext& context) {
            auto view = browser(context);
            // Dokumente is a top-level folder entry of the sample listing, so it is among the rows
            // at the start.
            view->openFolder(*row(*view, "Dokumente"));
            return finished(std::move(view));
        },
}};

const ScreenRegistration search{Screen{
    .name = QStringLiteral("browser-search"),
    .description = QStringLiteral("contents browser showing search results"),
    .build =
        [](ScreenContext& context) {
            auto view = browser(context);
            // Skizze.png and Strand.png contain this term.
            view->setSearch(QStringLiteral("png"));
            return finished(std::move(view));
        },
}};

const ScreenRegistration nomatch{Screen{
    .name = QStringLiteral("browser-nomatch"),
    .description = QStringLiteral("contents browser, a search without matches"),
    .build =
        [](ScreenContext& context) {
            auto view = browser(context);
            // No sample name contains this term.
            view->setSearch(QStringLiteral("xyz"));
            return finished(std::move(view));
        },
}};

const ScreenRegistration empty{Screen{
    .name = QStringLiteral("browser-empty"),
    .description = QStringLiteral("contents browser over an empty archive"),
    .build = [](ScreenContext& context) { return finished(browser(context, true)); },
}};

const ScreenRegistration selectedFile{Screen{
    .name = QStringLiteral("browser-selected-file"),
    .description = QStringLiteral("contents browser with a file selected"),
    .build =
        [](ScreenContext& context) {
            auto view = browser(context);
            // Selection goes by identifier, not by path.
            view->select("entry-Daten.csv");
            return finished(std::move(view));
        },
}};

const ScreenRegistration selectedFolder{Screen{
    .name = QStringLiteral("browser-selected-folder"),
    .description = QStringLiteral("contents browser with a folder selected"),
    .build =
        [](ScreenContext& context) {
            auto view = browser(context);
            // The identifier of Dokumente is written directly in the listing rather than built by
            // the file lambda.
            view->select("entry-Dokumente");
            return finished(std::move(view));
        },
}};

// Names that would read as something else: a right-to-left override that
// turns "gnp.exe" around, a line feed and an escape character.
const ScreenRegistration lyingNames{Screen{
    .name = QStringLiteral("browser-lying-names"),
    .description = QStringLiteral("contents browser over names with control characters, one selected"),
    .build =
        [](ScreenContext& context) {
            // Builds its own listing instead of calling browser, but repeats the same steps: set
            // the model, build the view, resize it, let it take the listing, then select.
            context.model->listedArchive.set(std::filesystem::path("/home/anna/Downloads/Rechnungen.zip"));
            context.model->archiveEntries.set({
                ArchiveEntry("Rechnung-2024\u202Efdp.exe", false, 48'128, "2024-03-01 17:42:10", "entry-rlo"),
                ArchiveEntry("zwei\nZeilen.txt", false, 310, "2024-02-28 08:03:55", "entry-lf"),
                ArchiveEntry("farbig\x1b[31m.txt", false, 12, "2024-02-28 08:03:55", "entry-esc"),
                ArchiveEntry("Quittung.pdf", false, 90'112, "2024-02-11 21:30:00", "entry-plain"),
            });
            auto view = std::make_unique<ArchiveBrowserView>(context.model);
            view->resize(640, 520);
            QCoreApplication::processEvents();
            // The entry with the right-to-left override is the one selected.
            view->select("entry-rlo");
            return finished(std::move(view));
        },
}};

// A drop that did not land: the alert the browser shows, drawn where the
// desktop centres it over the browser.
const ScreenRegistration dragAlert{Screen{
    .name = QStringLiteral("browser-drag-alert"),
    .description = QStringLiteral("contents browser with the alert of a drag-out that failed"),
    .build =
        [](ScreenContext& context) {
            auto view = browser(context);
            const ArchiveModel& model = *context.model;
            view->showAlert(AlertContent{
                .message = model.tr("Entpacken unterbrochen"),
                .informative = model.tr("Der Eintrag konnte nicht sicher aus dem Archiv gelesen werden."),
            });
            // The box that showAlert made is found among the view's children. It is then turned
            // from a window into a plain child widget, so that rendering the view includes it.
            auto* box = view->findChild<QMessageBox*>();
            box->setWindowFlags(Qt::Widget);
            // setParent hides the widget, which is why show follows.
            box->setParent(view.get());
            // A window paints its own ground; as a child the box must ask for it.
            box->setAutoFillBackground(true);
            box->show();
            box->adjustSize();
            // Centred across and one third down: for a 640 by 520 view and a 400 by 160 box, it
            // lands at 120, 120.
            box->move((view->width() - box->width()) / 2, (view->height() - box->height()) / 3);
            return finished(std::move(view));
        },
}};

} // namespace

} // namespace loomia::screens
