#pragma once

#include <time.h>

namespace loomia::bench {

// The calling thread's CPU time so far.
inline double threadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline double threadCpuMilliseconds() {
    return threadCpuSeconds() * 1e3;
}

} // namespace loomia::bench
