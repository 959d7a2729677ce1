// ditto: copies a file or a folder tree to a new place, keeping modes, times
// and symbolic links.  Only the two-path form is answered:
//     ditto SOURCE DESTINATION
// A folder's contents are merged into an existing DESTINATION folder.
#include "TreeCopy.h"

#include <cstdio>
#include <string_view>

namespace loomia::tools::ditto {
namespace {

constexpr int usageExit = 2;

int usage(const char* problem) {
    std::fprintf(stderr, "ditto: %s\nusage: ditto SOURCE DESTINATION\n", problem);
    return usageExit;
}

int run(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // No options are supported; a leading '-' is never taken for a path.
        if (argument.starts_with('-')) {
            return usage("unknown option");
        }
        if (argument.empty()) {
            return usage("empty path");
        }
    }
    if (argc != 3) {
        return usage("two paths expected");
    }
    TreeCopy copier;
    return copier.copy(argv[1], argv[2]) ? 0 : 1;
}

} // namespace
} // namespace loomia::tools::ditto

int main(int argc, char** argv) {
    return loomia::tools::ditto::run(argc, argv);
}
