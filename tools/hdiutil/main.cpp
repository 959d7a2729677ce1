// hdiutil: makes and opens disk images for the engine.  Only four command
// lines are answered (see Arguments.h); Linux cannot mount images without
// privileges, so "attach" unpacks the image into the mount point instead and
// "detach" has nothing left to undo.
#include "Arguments.h"
#include "Commands.h"
#include "Interruption.h"

#include <cstdio>
#include <exception>
#include <string_view>
#include <type_traits>

namespace loomia::tools::hdiutil {
namespace {

constexpr int usageExit = 2;

int run(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // argv[0] as started (not the link's target), so the resource folder's
    // neighbours are found.
    if (argc > 0 && std::string_view(argv[0]).find('/') != std::string_view::npos) {
        setOwnFolder(std::filesystem::path(argv[0]).parent_path());
    }
    Command command;
    try {
        command = parseArguments(arguments);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "hdiutil: %s\n%s", error.what(), usageText);
        return usageExit;
    }
    installInterruptionHandlers();
    try {
        std::visit(
            [](const auto& chosen) {
                using Chosen = std::decay_t<decltype(chosen)>;
                if constexpr (std::is_same_v<Chosen, CreateCommand>) {
                    createImage(chosen);
                } else if constexpr (std::is_same_v<Chosen, MakeHybridCommand>) {
                    makeHybridImage(chosen);
                } else if constexpr (std::is_same_v<Chosen, AttachCommand>) {
                    attachImage(chosen);
                } else {
                    detachImage(chosen);
                }
            },
            command);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hdiutil: %s failed: %s\n", arguments.front().c_str(), error.what());
        return 1;
    }
    return 0;
}

} // namespace
} // namespace loomia::tools::hdiutil

int main(int argc, char** argv) {
    return loomia::tools::hdiutil::run(argc, argv);
}
