// Unpacking a 1 GiB WPRESS backup through the engine against `cp` of the same
// file to the same disk.  The reader copies, checksums and writes in one pass,
// so it should reach a large part of cp's throughput; if the CRC were the
// bottleneck it would fall far behind.
//
// The backup and the outputs go to $LOOMIA_BENCH_DIR, else $TMPDIR or /tmp
// (about 3 GB free needed).  Run:
//   build/bench/bench_WpressUnpack --benchmark_enable_random_interleaving=true
// "sync:1" includes flushing the written data to the disk in the time.
#include "engine/ArchiveEngine.h"
#include "engine/formats/wpress/Crc32.h"
#include "support/WpressWriter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace loomia;

namespace {

constexpr std::size_t fileCount = 64;
constexpr std::size_t fileSize = 16 * 1024 * 1024; // 64 x 16 MiB = 1 GiB of contents

fs::path benchFolder() {
    for (const char* name : {"LOOMIA_BENCH_DIR", "TMPDIR"}) {
        if (const char* value = std::getenv(name); value && *value) {
            return fs::path(value) / "loomia-wpress-bench";
        }
    }
    return "/tmp/loomia-wpress-bench";
}

// Incompressible contents, made fast enough not to dominate the set-up.
void fill(std::string& buffer, std::uint64_t seed) {
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (std::size_t i = 0; i + 8 <= buffer.size(); i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(buffer.data() + i, &state, 8);
    }
}

const fs::path& backup() {
    static const fs::path path = [] {
        const fs::path folder = benchFolder();
        fs::create_directories(folder);
        const fs::path file = folder / "site.wpress";
        if (fs::exists(file)) {
            return file;
        }
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        std::string content(fileSize, '\0');
        for (std::size_t i = 0; i < fileCount; ++i) {
            fill(content, i);
            Crc32 crc;
            crc.update(content.data(), content.size());
            char hex[9];
            std::snprintf(hex, sizeof hex, "%08x", crc.value());
            const std::string prefix = "wp-content/uploads/" + std::to_string(2000 + i / 8);
            out << test::wpressHeader("file-" + std::to_string(i) + ".bin", std::to_string(fileSize), prefix,
                                      hex)
                << content;
        }
        out << test::wpressTerminator();
        if (!out) {
            throw std::runtime_error("cannot write the benchmark backup");
        }
        return file;
    }();
    return path;
}

// state.range(0): 1 = include flushing the written data to disk.
void BM_CopyWithCp(benchmark::State& state) {
    const fs::path source = backup();
    const fs::path copy = benchFolder() / "copy.wpress";
    ArchiveEngine engine("/nonexistent");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(copy);
        ::sync();
        state.ResumeTiming();
        engine.run("/bin/cp", {"--", source.string(), copy.string()});
        if (state.range(0)) {
            ::sync();
        }
    }
    fs::remove(copy);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(source)));
}

void BM_UnpackWithEngine(benchmark::State& state) {
    const fs::path source = backup();
    const fs::path target = benchFolder() / "unpacked";
    ArchiveEngine engine("/nonexistent");
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        ::sync();
        state.ResumeTiming();
        engine.wpress(source, ArchiveAction::unpack, target);
        if (state.range(0)) {
            ::sync();
        }
    }
    fs::remove_all(target);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(source)));
}

void BM_TestWithEngine(benchmark::State& state) {
    const fs::path source = backup();
    ArchiveEngine engine("/nonexistent");
    for (auto _ : state) {
        engine.wpress(source, ArchiveAction::test, benchFolder() / "unused");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(source)));
}

void BM_Crc32(benchmark::State& state) {
    std::string data(fileSize, '\0');
    fill(data, 99);
    for (auto _ : state) {
        Crc32 crc;
        crc.update(data.data(), data.size());
        benchmark::DoNotOptimize(crc.value());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

} // namespace

// The page cache of a shared machine makes single runs noisy: each
// iteration is one whole 1 GiB pass, repeated, and the median is the figure
// to read.  --benchmark_enable_random_interleaving=true alternates cp and the
// engine so that slow phases of the machine hit both alike.
BENCHMARK(BM_CopyWithCp)
    ->ArgName("sync")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackWithEngine)
    ->ArgName("sync")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(9)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TestWithEngine)->Iterations(1)->Repetitions(9)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The backup is kept between benchmarks of one run, not beyond it.
    std::error_code ignored;
    fs::remove_all(benchFolder(), ignored);
    return 0;
}
