// bench_DragOutWrite RESOURCES ARCHIVE ENTRY DESTINATION [folder]
//
// One drag-out as the browser runs it: the entry of ARCHIVE (a folder when
// "folder" follows) is extracted and put at DESTINATION, which must not
// exist.  Prints the wall time in seconds; bench/dragout_overhead.sh sets it
// against the tool's own time for the same entry.
#include "model/ArchivePromiseExport.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fputs("usage: bench_DragOutWrite RESOURCES ARCHIVE ENTRY DESTINATION [folder]\n", stderr);
        return 2;
    }
    const bool folder = argc == 6 && std::string(argv[5]) == "folder";
    loomia::ArchiveEntry entry(argv[3], folder, std::nullopt);
    const auto start = std::chrono::steady_clock::now();
    try {
        loomia::ArchivePromiseExport::write(argv[2], entry, argv[1], "", argv[4]);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    return 0;
}
