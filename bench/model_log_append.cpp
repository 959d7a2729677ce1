// The job log under a long extraction: one million tool lines (a 100,000-entry
// archive extracted ten times over) appended through ArchiveModel::appendLog,
// with the size limit cutting the log every ~50,000 characters.  Reports the
// average time per line; the aim is well under a microsecond.
#include "model/ArchiveModel.h"
#include "platform/ManualMainQueue.h"
#include "platform/MemorySettingsStore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// The model's factory takes file dialogs, alerts and desktop services; these answer every open and
// save with an empty optional, report no window or sheet, ignore each alert without calling its
// callback, and return false from reveal and openFolder.
struct NoDialogs : loomia::FileDialogs {
    std::optional<std::vector<std::filesystem::path>> open(const loomia::OpenPanelOptions&) override {
        return {};
    }
    std::optional<std::filesystem::path> save(const loomia::SavePanelOptions&) override { return {}; }
};
struct NoAlerts : loomia::AlertPresenter {
    bool hasWindow() const override { return false; }
    bool windowShowsSheet() const override { return false; }
    void present(const loomia::AlertContent&, std::function<void(bool)>) override {}
};
struct NoDesktop : loomia::DesktopServices {
    bool reveal(const std::filesystem::path&) override { return false; }
    bool openFolder(const std::filesystem::path&) override { return false; }
};

// Each timed iteration appends entries × rounds = 100,000 × 10 = 1,000,000 lines, the count
// time_per_line and the items rate are based on.
constexpr int entries = 100'000;
constexpr int rounds = 10;

// What 7zz prints per extracted entry with -bb1, plus the odd progress line.
std::vector<std::string> toolLines() {
    std::vector<std::string> lines;
    lines.reserve(entries);
    for (int i = 0; i < entries; ++i) {
        char line[128];
        // Every 50th line (i % 50 == 49) is a progress line ending in '\r' with the percent i /
        // 1000, so i = 49 gives 0 and i = 99,999 gives 99; the rest end in '\n'. n is snprintf's
        // length, which stays below the 128-byte buffer for these six-digit names.
        const int n = i % 50 == 49
                          ? std::snprintf(line, sizeof line, "%3d%% %d - Fotos/2024/Urlaub/IMG_%06d.jpg\r",
                                          i / 1000, i, i)
                          : std::snprintf(line, sizeof line, "- Fotos/2024/Urlaub/IMG_%06d.jpg\n", i);
        lines.emplace_back(line, static_cast<std::size_t>(n));
    }
    return lines;
}

// The benchmark argument picks the model's language, "de" for 0 and "en" for 1; model creation and
// setup run with the timer paused, so only the appendLog calls and what they trigger are timed.
void AppendToolLines(benchmark::State& state) {
    const bool english = state.range(0) != 0;
    const std::vector<std::string> lines = toolLines();
    loomia::MemorySettingsStore store;
    loomia::ManualMainQueue queue;
    NoDialogs dialogs;
    NoAlerts alerts;
    NoDesktop desktop;
    // The folder is named after the process id and removed once after all iterations.
    const std::filesystem::path logFile =
        std::filesystem::temp_directory_path() / ("loomia-bench-" + std::to_string(::getpid())) / "log.txt";
    std::size_t cutsSeen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = loomia::ArchiveModel::create(
            store, std::nullopt, logFile,
            {.mainQueue = queue, .dialogs = dialogs, .alerts = alerts, .desktop = desktop});
        model->language.set(english ? "en" : "de");
        // Each iteration starts from just the heading, so every iteration grows and cuts the log
        // the same way.
        model->log.set(loomia::ArchiveModel::heading);
        // A view that marks itself dirty on every announcement.
        std::size_t announcements = 0;
        // Counting announcements keeps a live observer on the model, and DoNotOptimize below keeps
        // the count from being dropped.
        model->observers().observe([&](std::string_view) { ++announcements; });
        state.ResumeTiming();
        for (int round = 0; round < rounds; ++round) {
            for (const std::string& line : lines) {
                model->appendLog(line, "geheim");
            }
        }
        state.PauseTiming();
        // An uncut log would hold about 35 million characters (one million lines of about 35), so
        // a log under 300,000 characters shows the limit cut it; "capped" then equals the number
        // of iterations.
        cutsSeen += model->log.get().size() < 300'000 ? 1 : 0;
        benchmark::DoNotOptimize(announcements);
        state.ResumeTiming();
    }
    std::filesystem::remove_all(logFile.parent_path());
    // kIsRate divides the line count by the elapsed time and kInvert turns that rate into time per
    // line.
    const double perIteration = static_cast<double>(entries) * rounds;
    state.counters["time_per_line"] = benchmark::Counter(
        perIteration * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.counters["capped"] = static_cast<double>(cutsSeen);
    state.SetItemsProcessed(static_cast<std::int64_t>(perIteration) * state.iterations());
}
BENCHMARK(AppendToolLines)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"english"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
