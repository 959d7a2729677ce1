// The listing path and the browser rows at the sizes real archives reach.
//
//   CatalogListing/catalogVsRawTool: a 100,000-entry 7z listed through
//     ArchiveEngine::catalog and by "7zz l -slt -ba" alone (its output only
//     read).  Target: ratio (catalog / tool) at most 1.15.
//   CatalogRows/*: rows() over 1,000,000 synthetic entries.  Target: under
//     150 ms each on one core.  Each call builds a whole CatalogIndex for
//     its one answer; the browser keeps the index instead (below).
//   CatalogMemory: heap bytes per row of 1,000,000 parsed rows, beyond the
//     bytes of their strings.  Target: under 250.
//   CatalogIndex/*: the browser over the same 1,000,000 entries through a
//     kept CatalogIndex: building it (off the main thread), then what the
//     main thread does per step: the query and reading the rows a table
//     shows first.  Target: at most 100 ms each, 30 ms for folder changes.
//   CatalogIndex/memory: the listing's rows and their index together, in
//     heap bytes per entry beyond the entries' own strings (the folded
//     paths count as index).  Target: at most 250.
#include "engine/ArchiveEngine.h"
#include "engine/catalog/ArchiveCatalog.h"
#include "engine/catalog/CatalogIndex.h"
#include "engine/process/ChildProcess.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace loomia;

namespace {

constexpr int listingEntries = 100000;
constexpr int syntheticEntries = 1000000;

void writeSmallFile(const std::filesystem::path& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        std::perror("bench file");
        std::exit(1);
    }
    ::close(fd);
}

// A 7z of 100,000 small files in 100 folders, made once and removed at exit.
struct ListingArchive {
    std::filesystem::path folder;
    std::filesystem::path archive;

    ListingArchive() {
        ArchiveEngine engine(LOOMIA_BENCH_RESOURCES);
        folder = engine.temporaryDirectory();
        const std::filesystem::path source = folder / "Quelle";
        for (int i = 0; i < listingEntries; ++i) {
            const std::filesystem::path dir = source / ("Ordner " + std::to_string(i % 100));
            if (i < 100) {
                std::filesystem::create_directories(dir);
            }
            writeSmallFile(dir / ("Datei-" + std::to_string(i) + ".txt"), std::to_string(i));
        }
        archive = folder / "gross.7z";
        RunOptions options;
        options.cwd = source;
        options.capture = true;
        engine.run(engine.tool("7zz"), {"a", "-t7z", "-mx=1", "--", archive.string(), "."}, options);
        std::filesystem::remove_all(source);
    }
    ~ListingArchive() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const ListingArchive& listingArchive() {
    static const ListingArchive archive;
    return archive;
}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// "7zz l -slt -ba" alone: the same command line and input as the listing,
// the output only read into memory.
std::size_t rawListing(const ArchiveEngine& engine, const std::filesystem::path& archive) {
    SpawnOptions options;
    options.stdinPayload = "-\n";
    options.environment = {"LRZIP=NOCONFIG", "LC_ALL=C.UTF-8"};
    ChildProcess process(engine.tool("7zz"), {"l", "-slt", "-ba", "-sccUTF-8", "--", archive.string()},
                         options);
    std::string output;
    std::vector<char> chunk(256 * 1024);
    for (ssize_t n; (n = ::read(process.output(), chunk.data(), chunk.size())) > 0;) {
        output.append(chunk.data(), static_cast<std::size_t>(n));
    }
    process.closeOutput();
    process.waitForExit();
    process.reap();
    return output.size();
}

// The two alternate, so a busy machine slows both alike; the figures are
// the medians of the rounds.
void listing(benchmark::State& state) {
    const ListingArchive& fixture = listingArchive();
    ArchiveEngine engine(LOOMIA_BENCH_RESOURCES);
    std::vector<double> catalogTimes;
    std::vector<double> rawTimes;
    std::size_t rows = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(rawListing(engine, fixture.archive));
        rawTimes.push_back(millisecondsSince(start));
        start = Clock::now();
        rows = engine.catalog(fixture.archive, "").size();
        catalogTimes.push_back(millisecondsSince(start));
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["catalogMs"] = median(catalogTimes);
    state.counters["rawToolMs"] = median(rawTimes);
    state.counters["ratio"] = median(catalogTimes) / median(rawTimes);
}

BENCHMARK(listing)
    ->Name("CatalogListing/catalogVsRawTool")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(9);

// 1,000,000 rows as an archive of a photo library might list them: ten
// top folders, a thousand subfolders, some real folder rows, names with
// umlauts and numbers.
const std::vector<ArchiveEntry>& syntheticRows() {
    static const std::vector<ArchiveEntry> rows = [] {
        std::vector<ArchiveEntry> made;
        made.reserve(syntheticEntries + 1100);
        int id = 0;
        for (int i = 0; i < syntheticEntries; ++i) {
            const std::string top = "Jahrgang " + std::to_string(2000 + i % 10);
            const std::string sub = top + "/Reise nach Köln " + std::to_string(i / 1000 % 100);
            if (i < 1000) {
                made.emplace_back(sub, true, std::nullopt, "2024-03-01 12:00:00",
                                  "entry-" + std::to_string(id++));
            }
            made.emplace_back(sub + "/Bild_" + std::to_string(i) + (i % 3 ? ".jpg" : " Grüße.JPG"), false,
                              1000 + i, "2024-03-01 12:00:00.0000000", "entry-" + std::to_string(id++));
        }
        return made;
    }();
    return rows;
}

void rowsOf(benchmark::State& state, const char* folder, const char* search) {
    const std::vector<ArchiveEntry>& entries = syntheticRows();
    std::size_t shown = 0;
    for (auto _ : state) {
        shown = ArchiveCatalog::rows(entries, folder, search).size();
    }
    state.counters["shown"] = static_cast<double>(shown);
}

BENCHMARK_CAPTURE(rowsOf, topFolder, "", "")->Name("CatalogRows/topFolder")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rowsOf, subfolder, "Jahrgang 2003/Reise nach Köln 13", "")
    ->Name("CatalogRows/subfolder")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rowsOf, search, "", "bild_12345")
    ->Name("CatalogRows/search")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rowsOf, searchUmlaut, "", "grusse")
    ->Name("CatalogRows/searchMatching333k")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(rowsOf, searchNothing, "", "zzz")
    ->Name("CatalogRows/searchNoMatch")
    ->Unit(benchmark::kMillisecond);

const std::shared_ptr<const CatalogIndex::Entries>& sharedSyntheticRows() {
    static const auto rows = std::make_shared<const CatalogIndex::Entries>(syntheticRows());
    return rows;
}

const std::shared_ptr<const CatalogIndex>& syntheticIndex() {
    static const auto index = CatalogIndex::build(sharedSyntheticRows());
    return index;
}

void indexBuild(benchmark::State& state) {
    const auto& entries = sharedSyntheticRows();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CatalogIndex::build(entries));
    }
}

BENCHMARK(indexBuild)->Name("CatalogIndex/build")->Unit(benchmark::kMillisecond)->UseRealTime();

// What a table model does once its rows change: learn the count and read
// the rows of the first screen.
std::size_t showFirstScreen(const CatalogView& view) {
    std::size_t characters = 0;
    for (std::size_t row = 0; row < std::min<std::size_t>(view.size(), 40); ++row) {
        characters += view[row].name().size() + view[row].modified.size();
    }
    return characters + view.size();
}

void indexFolder(benchmark::State& state, const char* folder) {
    const CatalogIndex& index = *syntheticIndex();
    std::size_t shown = 0;
    for (auto _ : state) {
        const CatalogView view = index.folder(folder);
        benchmark::DoNotOptimize(showFirstScreen(view));
        shown = view.size();
    }
    state.counters["shown"] = static_cast<double>(shown);
}

void indexSearch(benchmark::State& state, const char* text) {
    const CatalogIndex& index = *syntheticIndex();
    std::size_t shown = 0;
    for (auto _ : state) {
        const CatalogView view = *index.search(text);
        benchmark::DoNotOptimize(showFirstScreen(view));
        shown = view.size();
    }
    state.counters["shown"] = static_cast<double>(shown);
}

// Clearing the search drops its rows and shows the folder again.
void indexClearSearch(benchmark::State& state) {
    const CatalogIndex& index = *syntheticIndex();
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<CatalogView> view = index.search("ü");
        state.ResumeTiming();
        view = index.folder("Jahrgang 2003");
        benchmark::DoNotOptimize(showFirstScreen(*view));
    }
}

BENCHMARK_CAPTURE(indexFolder, top, "")->Name("CatalogIndex/topLevel")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(indexFolder, folder, "Jahrgang 2003")
    ->Name("CatalogIndex/enterFolder")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(indexFolder, subfolder, "Jahrgang 2003/Reise nach Köln 13")
    ->Name("CatalogIndex/enterSubfolder")
    ->Unit(benchmark::kMillisecond);
// Typing "ü", "üß", "üße": each matches the third of the entries named "Grüße".
BENCHMARK_CAPTURE(indexSearch, one, "ü")->Name("CatalogIndex/search1Char")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(indexSearch, two, "üß")->Name("CatalogIndex/search2Chars")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(indexSearch, three, "üße")
    ->Name("CatalogIndex/search3Chars")
    ->Unit(benchmark::kMillisecond);
// The worst kind of text: in every path, several times.
BENCHMARK_CAPTURE(indexSearch, everywhere, "a")
    ->Name("CatalogIndex/searchMatchingAll")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(indexSearch, narrow, "bild_12345")
    ->Name("CatalogIndex/searchNarrow")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(indexClearSearch)->Name("CatalogIndex/clearSearch")->Unit(benchmark::kMillisecond);

// A 7-Zip listing text of 1,000,000 records, as 7zz prints them for a 7z.
std::string syntheticListing() {
    std::string text;
    text.reserve(static_cast<std::size_t>(syntheticEntries) * 230);
    for (int i = 0; i < syntheticEntries; ++i) {
        text += "Path = Jahrgang " + std::to_string(2000 + i % 10) + "/Reise " +
                std::to_string(i / 1000 % 100) + "/Bild_" + std::to_string(i) +
                ".jpg\nSize = " + std::to_string(1000 + i) +
                "\nPacked Size = \nModified = 2024-03-01 12:00:00.0000000\nAttributes = A -rw-r--r--\nCRC = "
                "363A3020\nEncrypted = -\nMethod = LZMA2:24\nBlock = 0\n\n";
    }
    return text;
}

std::size_t heapInUse() {
    return mallinfo2().uordblks + mallinfo2().hblkhd;
}

// Heap bytes of a string's own buffer (none while it fits the object).
std::size_t stringHeap(const std::string& text) {
    return text.capacity() > 15 ? malloc_usable_size(const_cast<char*>(text.data())) : 0;
}

void memory(benchmark::State& state) {
    const std::string listing = syntheticListing();
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        const std::vector<ArchiveEntry> rows = ArchiveCatalog::parseSevenZip(listing);
        const std::size_t after = heapInUse();
        std::size_t strings = 0;
        for (const ArchiveEntry& row : rows) {
            strings += stringHeap(row.id) + stringHeap(row.path) + stringHeap(row.modified);
        }
        const double perRow = static_cast<double>(rows.size());
        state.counters["rowBytesBeyondStrings"] = static_cast<double>(after - before - strings) / perRow;
        state.counters["stringBytes"] = static_cast<double>(strings) / perRow;
        state.counters["sizeofArchiveEntry"] = sizeof(ArchiveEntry);
    }
}

BENCHMARK(memory)->Name("CatalogMemory/parsedRows")->Unit(benchmark::kMillisecond)->Iterations(1);

void indexMemory(benchmark::State& state) {
    for (auto _ : state) {
        const std::size_t before = heapInUse();
        auto entries = std::make_shared<const CatalogIndex::Entries>(syntheticRows());
        const std::size_t listed = heapInUse();
        const auto index = CatalogIndex::build(entries);
        const std::size_t after = heapInUse();
        std::size_t strings = 0;
        for (const ArchiveEntry& row : *entries) {
            strings += stringHeap(row.id) + stringHeap(row.path) + stringHeap(row.modified);
        }
        const double count = static_cast<double>(entries->size());
        state.counters["bytesBeyondStrings"] = static_cast<double>(after - before - strings) / count;
        state.counters["indexBytes"] = static_cast<double>(after - listed) / count;
        state.counters["entryBytesBeyondStrings"] = static_cast<double>(listed - before - strings) / count;
    }
}

BENCHMARK(indexMemory)->Name("CatalogIndex/memory")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
