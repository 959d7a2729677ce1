// The contents browser over a 1,000,000-entry listing (1,000 folders of
// 1,000 files each), driven as a person would: the listing arrives, a
// folder is entered, a search is typed one character at a time (each
// matching a third of the entries) and cleared.  For every step it prints
// the main thread's busy time (the call plus every event-loop turn until
// the rows are shown, painting included), the longest single turn, and the
// time until the rows were shown.  Targets: at most 100 ms of main-thread
// time per step, at most 30 ms for folder changes.
//
//   bench_BrowserBench            (offscreen; no Google Benchmark harness)
#include "PreviewModel.h"
#include "model/ArchiveModel.h"
#include "ui/browser/ArchiveBrowserView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

using namespace loomia;

namespace {

struct Step {
    double busyMs = 0;
    double longestMs = 0;
    double shownMs = 0;
};

// Runs action, then turns the event loop until the view has its rows and
// nothing is left to do, timing only the turns (never the idle waits).
Step measure(ArchiveBrowserView& view, const std::function<void()>& action) {
    Step step;
    QElapsedTimer wall;
    wall.start();
    QElapsedTimer turn;
    turn.start();
    action();
    step.busyMs = step.longestMs = turn.nsecsElapsed() / 1e6;
    int quietTurns = 0;
    while (view.rowsPending() || quietTurns < 3) {
        turn.restart();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double ms = turn.nsecsElapsed() / 1e6;
        step.busyMs += ms;
        step.longestMs = std::max(step.longestMs, ms);
        if (!view.rowsPending()) {
            if (step.shownMs == 0) {
                step.shownMs = wall.nsecsElapsed() / 1e6;
            }
            ++quietTurns;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return step;
}

void print(const char* name, const Step& step) {
    std::printf("%-28s main thread %8.1f ms   longest turn %8.1f ms   shown after %8.1f ms\n", name,
                step.busyMs, step.longestMs, step.shownMs);
}

std::vector<ArchiveEntry> listing() {
    static const char* const kinds[] = {"report", "photo", "movie"};
    static const char* const extensions[] = {".txt", ".jpg", ".mkv"};
    std::vector<ArchiveEntry> entries;
    entries.reserve(1'000'000);
    for (int index = 0; index < 1'000'000; ++index) {
        std::string path = "d" + std::to_string(index / 1000) + "/" + kinds[index % 3] +
                           std::to_string(index) + extensions[index % 3];
        entries.emplace_back(std::move(path), false, 1000 + index, "2024-01-31 12:34:56",
                             "entry-" + std::to_string(index));
    }
    return entries;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    PreviewModel preview;
    ArchiveModel& model = *preview.model();
    model.listedArchive.set(std::filesystem::path("/tmp/Gross.zip"));

    ArchiveBrowserView view(preview.model());
    view.resize(640, 520);
    view.show();
    QCoreApplication::processEvents();

    std::vector<ArchiveEntry> entries = listing();
    const std::size_t heapBefore = mallinfo2().uordblks;
    print("listing arrives, top level", measure(view, [&] { model.archiveEntries.set(std::move(entries)); }));
    const std::size_t heapAfter = mallinfo2().uordblks;
    std::printf("top level rows: %zu; heap the view added: %.1f bytes per entry\n", view.rows().size(),
                double(heapAfter - heapBefore) / 1e6);

    print("enter folder d5", measure(view, [&] {
              ArchiveEntry folder("d5", true, std::nullopt);
              view.openFolder(folder);
          }));
    std::printf("folder rows: %zu\n", view.rows().size());
    print("search \"r\"", measure(view, [&] { view.setSearch("r"); }));
    std::printf("search rows: %zu\n", view.rows().size());
    print("search \"re\"", measure(view, [&] { view.setSearch("re"); }));
    print("search \"rep\"", measure(view, [&] { view.setSearch("rep"); }));
    print("clear search (back to d5)", measure(view, [&] { view.setSearch({}); }));
    print("root", measure(view, [&] { view.goToRoot(); }));
    return 0;
}
