// What one tool start costs, plain, under the special-file filter, and
// confined (see ToolConfinement): starts /bin/true ROUNDS times each way,
// waiting for each to end, and prints the mean and the fastest in
// microseconds.  With MEMORY_MB the process first holds that much touched
// memory, as a running program does: a start confined with a user namespace
// of its own (anyone but root) copies the page tables.
//
//   bench_ToolStart [ROUNDS] [MEMORY_MB]
//
// bench/tool_start.sh runs it as root and as a normal user.
#include "engine/process/ChildProcess.h"
#include "engine/process/ToolConfinement.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace loomia;

namespace {

struct Way {
    const char* name;
    bool filter;
    bool confined;
};

void measure(const Way& way, int rounds, int folder) {
    SpawnOptions options;
    options.pipeOutput = false;
    options.folder = folder;
    options.refuseSpecialFiles = way.filter;
    if (way.confined) {
        options.confinedTo = folder;
    }
    std::vector<double> micros;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        ChildProcess process("/bin/true", {}, options);
        process.reap();
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    double sum = 0;
    for (const double value : micros) {
        sum += value;
    }
    std::printf("  %-28s mean %8.0f us   fastest %8.0f us\n", way.name, sum / rounds,
                *std::min_element(micros.begin(), micros.end()));
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::stoi(argv[1]) : 300;
    const std::size_t memory = argc > 2 ? std::stoul(argv[2]) << 20 : 0;
    std::vector<char> held(memory);
    std::memset(held.data(), 1, held.size());

    std::string pattern = (std::filesystem::temp_directory_path() / "tool-start-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const int folder = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::printf("uid %u, %zu MiB held, %d starts each; confinement %s\n", ::geteuid(), memory >> 20, rounds,
                toolConfinementAvailable() ? "available" : "refused by the kernel");
    for (const Way& way : {Way{"plain", false, false}, Way{"special-file filter", true, false},
                           Way{"filter and confinement", true, true}}) {
        if (way.confined && !toolConfinementAvailable()) {
            continue;
        }
        measure(way, rounds, folder);
    }
    ::close(folder);
    ::rmdir(pattern.c_str());
    return 0;
}
