#pragma once

// This process's memory as the kernel counts it, for tests and benchmarks
// that bound what an operation costs.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

namespace loomia::test {

// Resident memory now.
inline long residentKilobytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Peak resident memory since the start or the last resetPeak().
inline long peakKilobytes() {
    long peak = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "VmHWM: %ld", &peak) == 1) {
                break;
            }
        }
        std::fclose(status);
    }
    return peak;
}

// From now on the peak counts from the memory in use now.
inline void resetPeak() {
    if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

} // namespace loomia::test
