// The main window with many inputs, shown on the display it is given (the
// figures are taken on Xvfb; without a display it runs offscreen).
//
// Each step is timed from the model change to the end of the frame that
// shows it (the event dispatch that painted the window), as wall time and
// as the main thread's CPU time:
// 1. accepting N inputs in the pack mode (file list) and in the extract
//    mode (file list and waiting queue);
// 2. `busy` switched on and off with N inputs listed;
// 3. one queue item of N changing as the queue run changes it: running,
//    finished with an output (its row grows a button), failed with a
//    message;
// 4. scrolling the work area from top to bottom, 90 points per frame: the
//    longest frame and the 99th percentile.
// Targets for N = 10,000: accepting 100 ms, a busy toggle 20 ms, one queue
// item 5 ms, no scroll frame over 16 ms.
//
//   bench_ManyInputsBench [--inputs N] [--skip-scroll]
#include "PreviewModel.h"
#include "app/MainWindow.h"
#include "bench/support/PaintWatchingApplication.h"
#include "bench/support/ThreadCpu.h"
#include "model/ArchiveModel.h"
#include "tests/support/ArchiveModelTestAccess.h"
#include "ui/main/ContentView.h"
#include "ui/main/WorkArea.h"
#include "ui/style/DarkPalette.h"

#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

using namespace loomia;
using loomia::bench::PaintWatchingApplication;

namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
    double wallMs = -1; // negative: nothing was painted
    double cpuMs = 0;
};

// Makes `change` and waits for the frame that paints it.
Frame frame(PaintWatchingApplication& application, const QWidget& window,
            const std::function<void()>& change) {
    QCoreApplication::processEvents(); // nothing of an earlier step left over
    application.watch(&window);
    const double cpuBefore = bench::threadCpuMilliseconds();
    const Clock::time_point start = Clock::now();
    change();
    application.waitForPaint(600'000);
    Frame result;
    result.cpuMs = bench::threadCpuMilliseconds() - cpuBefore;
    if (const auto painted = application.firstPaint()) {
        result.wallMs = std::chrono::duration<double, std::milli>(*painted - start).count();
    }
    return result;
}

// A target of 0: none.
void print(const char* step, const Frame& frame, double targetMs) {
    if (frame.wallMs < 0) {
        std::printf("%-44s no paint\n", step);
        return;
    }
    std::printf("%-44s %9.1f ms  (main thread CPU %9.1f ms)", step, frame.wallMs, frame.cpuMs);
    if (targetMs > 0) {
        std::printf("   target %5.0f ms  %s", targetMs, frame.wallMs <= targetMs ? "ok" : "MISSED");
    }
    std::printf("\n");
}

// Names as a photo folder and a downloads folder hold them, every tenth one
// too long for its row.
std::vector<std::filesystem::path> inputs(long count, bool archives) {
    std::vector<std::filesystem::path> paths;
    paths.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        char name[160];
        if (archives) {
            std::snprintf(name, sizeof name, "/home/ana/Downloads/Sicherung-%06ld%s.zip", i,
                          i % 10 == 0 ? "-Projektunterlagen-Kunde-Nord-Quartal-3-endgueltige-Fassung" : "");
        } else {
            std::snprintf(name, sizeof name, "/home/ana/Bilder/Urlaub 2026/IMG_%06ld%s.jpg", i,
                          i % 10 == 0 ? "-Sonnenuntergang-am-Strand-von-Sylt-mit-der-ganzen-Familie" : "");
        }
        paths.emplace_back(name);
    }
    return paths;
}

std::vector<ArchiveQueueItem> waitingQueue(const std::vector<std::filesystem::path>& archives) {
    std::vector<ArchiveQueueItem> items;
    items.reserve(archives.size());
    for (std::size_t i = 0; i < archives.size(); ++i) {
        items.push_back(ArchiveQueueItem{.id = static_cast<std::int64_t>(i), .archive = archives[i]});
    }
    return items;
}

void scroll(PaintWatchingApplication& application, const QWidget& window, QScrollBar& bar) {
    std::vector<double> frames;
    double cpu = 0;
    double mostCpu = 0;
    for (int value = bar.minimum() + 90; value <= bar.maximum(); value += 90) {
        const Frame step = frame(application, window, [&] { bar.setValue(value); });
        if (step.wallMs >= 0) {
            frames.push_back(step.wallMs);
            cpu += step.cpuMs;
            mostCpu = std::max(mostCpu, step.cpuMs);
        }
    }
    if (frames.empty()) {
        std::printf("scrolling: nothing to scroll\n");
        return;
    }
    std::vector<double> sorted = frames;
    std::sort(sorted.begin(), sorted.end());
    const double longest = sorted.back();
    const double p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
    const auto over = std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16; });
    if (over > 0) {
        std::printf("  frames over 16 ms:");
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (frames[i] > 16) {
                std::printf(" #%zu %.1f ms", i, frames[i]);
            }
        }
        std::printf("\n");
    }
    std::printf(
        "scrolling %zu frames of 90 points: longest %.1f ms, 99th percentile %.1f ms, median %.1f ms; "
        "main thread CPU per frame: mean %.2f ms, most %.1f ms   target 16 ms  %s\n",
        frames.size(), longest, p99, sorted[sorted.size() / 2], cpu / static_cast<double>(frames.size()),
        mostCpu, longest <= 16 ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char** argv) {
    loomia::bench::offscreenWithoutDisplay();
    PaintWatchingApplication application(argc, argv);
    QApplication::setPalette(darkPalette());
    long count = 10'000;
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype at = arguments.indexOf("--inputs"); at >= 0 && at + 1 < arguments.size()) {
        count = arguments[at + 1].toLong();
    }
    const bool scrolling = !arguments.contains("--skip-scroll");
    std::printf("%ld inputs on the platform \"%s\"\n", count, qPrintable(QGuiApplication::platformName()));

    PreviewModel preview;
    ArchiveModel& model = *preview.model();
    model.unpackDestination.set(std::filesystem::path("/home/ana/Entpackt"));
    model.packDestination.set(std::filesystem::path("/home/ana/Archive"));
    MainWindow window(preview.model());
    window.resize(800, 620);
    const Frame shown = frame(application, window, [&] { window.show(); });
    print("main window shown", shown, 400);
    QScrollBar& bar = *window.content()->workArea()->verticalScrollBar();

    const std::vector<std::filesystem::path> photos = inputs(count, false);
    // The model's own part of accepting, before any view hears of it.
    const auto accepting = [&](const std::vector<std::filesystem::path>& paths) {
        const double cpu = bench::threadCpuMilliseconds();
        model.accept(paths);
        std::printf("  (the model took %.1f ms of it)\n", bench::threadCpuMilliseconds() - cpu);
    };
    print("accept, pack mode", frame(application, window, [&] { accepting(photos); }), 100);
    if (scrolling) {
        scroll(application, window, bar);
    }
    print("busy on, pack mode", frame(application, window, [&] { model.busy.set(true); }), 20);
    print("busy off, pack mode", frame(application, window, [&] { model.busy.set(false); }), 20);

    frame(application, window, [&] {
        model.files.set({});
        model.mode.set(Mode::unpack);
    });
    const std::vector<std::filesystem::path> archives = inputs(count, true);
    print("accept, extract mode", frame(application, window, [&] { accepting(archives); }), 100);
    print("busy on, extract mode", frame(application, window, [&] { model.busy.set(true); }), 20);
    print("queue of all inputs, waiting",
          frame(application, window, [&] { model.queue.set(waitingQueue(archives)); }), 0);
    // An item in the middle of the list, where the rows below it move.
    const std::size_t middle = static_cast<std::size_t>(count / 2);
    bar.setValue(bar.maximum() / 2);
    const auto change = [&](const char* step, const std::function<void(ArchiveQueueItem&)>& edit) {
        print(
            step,
            frame(application, window, [&] { ArchiveModelTestAccess::updateQueueItem(model, middle, edit); }),
            5);
    };
    change("one queue item: running",
           [](ArchiveQueueItem& item) { item.state = ArchiveQueueItem::State::running; });
    change("one queue item: finished with output", [](ArchiveQueueItem& item) {
        item.state = ArchiveQueueItem::State::completed;
        item.output = "/home/ana/Entpackt/Sicherung";
    });
    change("one queue item: failed with message", [](ArchiveQueueItem& item) {
        item.state = ArchiveQueueItem::State::failed;
        item.output.reset();
        item.message = "Das Archiv ist beschädigt oder unvollständig.";
    });
    print("busy off, extract mode", frame(application, window, [&] { model.busy.set(false); }), 20);
    if (scrolling) {
        bar.setValue(0);
        scroll(application, window, bar);
    }
    return 0;
}
