// The cost of listing an archive whose names are long, against the names'
// own size: the contents listing (ArchiveEngine::catalog) and then the
// browser over its rows (the index, the first rows shown, a search), in one
// process as in the program.  Prints the wall time of each step and the
// peak resident memory the steps added, with the bound it must stay under:
// three times the bytes of the names plus 250 bytes per entry.
//
//   bench_ListingBound ARCHIVE          (offscreen; made by bench/listing_bound.sh)
#include "PreviewModel.h"
#include "engine/ArchiveEngine.h"
#include "model/ArchiveModel.h"
#include "tests/support/ProcessMemory.h"
#include "ui/browser/ArchiveBrowserView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace loomia;
using loomia::test::peakKilobytes;
using loomia::test::residentKilobytes;

namespace {

// Turns the event loop until the view has shown its rows.
double untilShown(ArchiveBrowserView& view, const std::function<void()>& action) {
    QElapsedTimer wall;
    wall.start();
    action();
    int quiet = 0;
    while (view.rowsPending() || quiet < 3) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        quiet = view.rowsPending() ? 0 : quiet + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return wall.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_ListingBound ARCHIVE\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    PreviewModel preview;
    ArchiveModel& model = *preview.model();
    const std::filesystem::path archive = argv[1];
    ArchiveBrowserView view(preview.model());
    view.resize(640, 520);
    view.show();
    QCoreApplication::processEvents();
    malloc_trim(0);
    const long before = residentKilobytes();

    QElapsedTimer timer;
    timer.start();
    std::vector<ArchiveEntry> entries;
    {
        ArchiveEngine engine(LOOMIA_BENCH_RESOURCES);
        entries = engine.catalog(archive, "");
    }
    const double catalogSeconds = timer.nsecsElapsed() / 1e9;
    const long catalogPeak = peakKilobytes() - before;
    std::uint64_t nameBytes = 0;
    for (const ArchiveEntry& entry : entries) {
        nameBytes += entry.path.size();
    }
    const std::size_t count = entries.size();
    const double bound = (3.0 * double(nameBytes) + 250.0 * double(count)) / 1024.0;
    std::printf("%zu entries, %.1f MB of names; bound %.1f MB\n", count, double(nameBytes) / 1e6,
                bound * 1024 / 1e6);
    std::printf("catalog: %.2f s, peak added %.1f MB (%.2f of the bound)\n", catalogSeconds,
                catalogPeak * 1024 / 1e6, double(catalogPeak) / bound);

    model.listedArchive.set(archive);
    const double shown = untilShown(view, [&] { model.archiveEntries.set(std::move(entries)); });
    const double searched = untilShown(view, [&] { view.setSearch("0"); });
    const double cleared = untilShown(view, [&] { view.setSearch({}); });
    const long browserPeak = peakKilobytes() - before;
    std::printf(
        "browser: rows shown after %.2f s, search %.2f s, back %.2f s; peak added (listing and browser) "
        "%.1f MB (%.2f of the bound)\n",
        shown, searched, cleared, browserPeak * 1024 / 1e6, double(browserPeak) / bound);
    return 0;
}
