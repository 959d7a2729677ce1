// How fast the runner reads a chatty tool, against a plain drain of the same
// output.  The tool is this program itself started with "--produce": it prints
// 200 MB of short lines with percentages as fast as the pipe takes them.
#include "engine/ArchiveEngine.h"
#include "engine/process/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Each run of the tool writes exactly 200,000,000 bytes, the figure both benchmarks report their
// throughput against.
constexpr std::size_t totalBytes = 200u * 1000 * 1000;
// Set in main from /proc/self/exe before any benchmark runs; both benchmarks start this path as
// the tool.
std::string self;

// Builds one block of numbered lines just over 1 MiB, then writes it again and again, the last
// time only the remainder, until exactly totalBytes are out; returns 1 as soon as a write fails or
// writes nothing.
int produce() {
    std::string block;
    for (int i = 0; block.size() < (1u << 20); ++i) {
        char line[96];
        const int n =
            std::snprintf(line, sizeof line, "Extracting  photos/2024/img_%06d.jpg  %3d%%\n", i, i % 101);
        block.append(line, static_cast<std::size_t>(n));
    }
    for (std::size_t written = 0; written < totalBytes;) {
        const std::size_t chunk = std::min(block.size(), totalBytes - written);
        std::size_t done = 0;
        // A write to a pipe may take less than asked, so the loop resumes at done.
        while (done < chunk) {
            const ssize_t n = ::write(STDOUT_FILENO, block.data() + done, chunk - done);
            if (n <= 0) {
                return 1;
            }
            done += static_cast<std::size_t>(n);
        }
        written += chunk;
    }
    return 0;
}

// Reads the child's output in 256 KiB reads without looking at it, the baseline the runner is set
// against.
void PlainDrain(benchmark::State& state) {
    std::vector<char> buffer(256 * 1024);
    for (auto _ : state) {
        loomia::ChildProcess process(self, {"--produce"}, {});
        std::size_t bytes = 0;
        for (;;) {
            const ssize_t n = ::read(process.output(), buffer.data(), buffer.size());
            // 0 at the end of the output and negative on error; both end the drain.
            if (n <= 0) {
                break;
            }
            bytes += static_cast<std::size_t>(n);
        }
        process.closeOutput();
        process.reap();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes));
}

// A fresh engine per iteration; the callbacks only count lines and entry reports, so the time is
// the runner's own reading and parsing.
void Runner(benchmark::State& state) {
    for (auto _ : state) {
        loomia::ArchiveEngine engine("/nonexistent");
        std::size_t lines = 0;
        std::size_t entries = 0;
        engine.emit = [&lines](std::string_view) { ++lines; };
        engine.entryProgress = [&entries](std::string_view, int, int) { ++entries; };
        engine.run(self, {"--produce"});
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes));
}

// UseRealTime because the work happens in the child and in waiting on the pipe, which this
// thread's CPU time would not show; MinTime(3) repeats each for at least 3 seconds.
BENCHMARK(PlainDrain)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(Runner)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

} // namespace

int main(int argc, char** argv) {
    // Started as the tool, the program only produces output and never starts the benchmarks.
    if (argc > 1 && std::strcmp(argv[1], "--produce") == 0) {
        return produce();
    }
    char path[4096];
    // readlink does not add a terminator, so exactly n bytes are taken; on failure self stays
    // empty.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    self.assign(path, n > 0 ? static_cast<std::size_t>(n) : 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
