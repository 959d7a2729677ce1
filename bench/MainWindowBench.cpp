// The main window under a running job, on the display it is given (the
// figures are taken on Xvfb; without a display it runs offscreen).
//
// 1. The time from constructing the main window to its first complete
//    paint (every widget painted and the window flushed).
// 2. A job simulation: a worker thread feeds the model through its real
//    worker link, as the engine does, with 20,000 log lines a second, an
//    entry-progress update per line and a fraction every 10 ms, for 10
//    seconds.  Three passes: the model alone (no window), the main window
//    with the log closed, and with the log open.  For each pass it prints the
//    main thread's longest stall (the largest gap of a 1 ms timer), the
//    latest a posted update ran after it was posted, and the main thread's
//    CPU time as a share of the pass (thread CPU clock).  The main thread
//    runs an ordinary event loop, which sleeps while nothing is due; the
//    1 ms timer wakes it too.  Targets with the window: longest stall under
//    50 ms, under 25 % of the main thread's time.
//
//   bench_MainWindowBench [--seconds N]
#include "PreviewModel.h"
#include "app/MainWindow.h"
#include "bench/support/PaintWatchingApplication.h"
#include "bench/support/ThreadCpu.h"
#include "model/ArchiveModel.h"
#include "ui/main/ContentView.h"
#include "ui/main/LogSection.h"
#include "ui/main/WorkArea.h"
#include "ui/style/DarkPalette.h"

#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

using namespace loomia;
using loomia::bench::PaintWatchingApplication;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct PassResult {
    double longestStallMs = 0;
    double latestUpdateMs = 0;
    double cpuShare = 0;
    double drainMs = 0;
    long lines = 0;
};

// One line as 7-Zip prints it per extracted entry.
std::string toolLine(long index) {
    char line[96];
    const int length =
        std::snprintf(line, sizeof line, "- Fotos/2024/Urlaub/IMG_%06ld.jpg\n", index % 1000000);
    return std::string(line, static_cast<std::size_t>(length));
}

PassResult runJob(ArchiveModel& model, double seconds) {
    constexpr long linesPerSecond = 20'000;
    constexpr long expected = 500'000;
    PassResult result;

    // The main thread's stalls: the gaps of a 1 ms timer.
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    Clock::time_point lastTick = Clock::now();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        result.longestStallMs = std::max(result.longestStallMs,
                                         std::chrono::duration<double, std::milli>(now - lastTick).count());
        lastTick = now;
    });

    std::atomic<bool> stop = false;
    std::atomic<bool> drained = false;
    const ArchiveModel::WorkerLink link = model.workerLink();
    const Clock::time_point start = Clock::now();
    std::thread worker([&] {
        long sent = 0;
        Clock::time_point nextFraction = start;
        while (!stop) {
            const Clock::time_point now = Clock::now();
            const double elapsed = std::chrono::duration<double>(now - start).count();
            const long due = static_cast<long>(elapsed * linesPerSecond);
            for (; sent < due; ++sent) {
                // As the engine's emit and entry-progress callbacks post them.
                link.post([line = toolLine(sent)](ArchiveModel& m) { m.appendLog(line, ""); });
                link.post([name = toolLine(sent), sent](ArchiveModel& m) {
                    m.currentEntry.set(name);
                    m.completedEntries.set(sent + 1);
                    m.expectedEntries.set(expected);
                });
            }
            if (now >= nextFraction) {
                const double part = std::min(static_cast<double>(sent) / expected, 1.0);
                link.post([posted = now, part, &result](ArchiveModel& m) {
                    m.jobFraction.set(part);
                    m.fraction.set(part);
                    result.latestUpdateMs = std::max(result.latestUpdateMs, millisecondsSince(posted));
                });
                nextFraction = now + std::chrono::milliseconds(10);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        result.lines = sent;
        link.post([&drained](ArchiveModel&) { drained = true; });
    });

    const double cpuBefore = bench::threadCpuSeconds();
    ticker.start();
    // The application's own event loop, which sleeps while nothing is due.
    QEventLoop running;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &running, &QEventLoop::quit);
    running.exec();
    stop = true;
    const Clock::time_point stopped = Clock::now();
    QEventLoop draining;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &draining, [&] {
        if (drained) {
            draining.quit();
        }
    });
    poll.start(1);
    draining.exec();
    worker.join();
    result.drainMs = millisecondsSince(stopped);
    ticker.stop();
    const double wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.cpuShare = (bench::threadCpuSeconds() - cpuBefore) / wallSeconds;
    return result;
}

void startJob(ArchiveModel& model) {
    model.log.set(ArchiveModel::heading);
    model.busy.set(true);
    model.status.set("Entpacken läuft …");
    model.queue.set({ArchiveQueueItem{
        .id = 0, .archive = "/home/ana/Downloads/Fotos-2024.7z", .state = ArchiveQueueItem::State::running}});
}

void endJob(ArchiveModel& model) {
    model.busy.set(false);
    QCoreApplication::processEvents();
}

void print(const char* name, const PassResult& pass) {
    std::printf("%-26s longest stall %7.1f ms   latest update %8.1f ms   main thread CPU %5.1f %%   "
                "backlog drained in %7.1f ms   lines %ld\n",
                name, pass.longestStallMs, pass.latestUpdateMs, pass.cpuShare * 100, pass.drainMs,
                pass.lines);
}

} // namespace

int main(int argc, char** argv) {
    loomia::bench::offscreenWithoutDisplay();
    PaintWatchingApplication application(argc, argv);
    QApplication::setPalette(darkPalette());
    double seconds = 10;
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype at = arguments.indexOf("--seconds"); at >= 0 && at + 1 < arguments.size()) {
        seconds = arguments[at + 1].toDouble();
    }

    PreviewModel preview;
    ArchiveModel& model = *preview.model();
    model.mode.set(Mode::unpack);
    model.unpackDestination.set(std::filesystem::path("/home/ana/Entpackt"));
    model.files.set({"/home/ana/Downloads/Fotos-2024.7z"});
    QCoreApplication::processEvents();

    std::printf("main thread CPU time of the whole process so far: %.3f s (the machine may be shared)\n",
                bench::threadCpuSeconds());
    startJob(model);
    print("model alone (no window)", runJob(model, seconds));
    endJob(model);

    const Clock::time_point constructing = Clock::now();
    const double cpuConstructing = bench::threadCpuSeconds();
    MainWindow window(preview.model());
    const double constructedMs = millisecondsSince(constructing);
    application.watch(&window);
    window.show();
    if (const auto painted = application.waitForPaint(10'000)) {
        std::printf("main window: constructed in %.1f ms, first complete paint %.1f ms after construction "
                    "began (main thread CPU %.1f ms)\n",
                    constructedMs, std::chrono::duration<double, std::milli>(*painted - constructing).count(),
                    (bench::threadCpuSeconds() - cpuConstructing) * 1000);
    } else {
        std::printf("main window: no paint within 10 s\n");
    }

    startJob(model);
    print("main window, log closed", runJob(model, seconds));
    endJob(model);

    LogSection* logSection = window.content()->workArea()->logSection();
    logSection->disclosure()->setChecked(true);
    startJob(model);
    print("main window, log open", runJob(model, seconds));
    std::printf("log view holds %d lines, model log %zu characters\n", logSection->text()->blockCount(),
                model.log.get().size());
    endJob(model);
    return 0;
}
