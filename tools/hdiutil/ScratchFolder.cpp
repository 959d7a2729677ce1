/*
 * Makes a uniquely named folder with mkdtemp and removes it with its contents on destruction;
 * temporaryBase picks where such folders go.
 */
#include "ScratchFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace loomia::tools::hdiutil {

ScratchFolder::ScratchFolder(const std::filesystem::path& parent, const std::string& prefix) {
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so pattern must be a writable buffer; errno is thrown
    // on failure.
    if (!::mkdtemp(pattern.data())) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + parent.string());
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path temporaryBase() {
    const char* env = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return env && *env ? std::filesystem::path(env) : std::filesystem::path("/tmp");
}

} // namespace loomia::tools::hdiutil
