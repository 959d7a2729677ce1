#include "support/PrivateTmpDir.h"

#include <cstdlib>

namespace loomia::test {

PrivateTmpDir::PrivateTmpDir(const std::filesystem::path& folder) {
    if (const char* value = std::getenv("TMPDIR")) {
        previous_ = value;
        hadPrevious_ = true;
    }
    std::filesystem::create_directories(folder);
    ::setenv("TMPDIR", folder.c_str(), 1);
}

PrivateTmpDir::~PrivateTmpDir() {
    if (hadPrevious_) {
        ::setenv("TMPDIR", previous_.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
}

} // namespace loomia::test
