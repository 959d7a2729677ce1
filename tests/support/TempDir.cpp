#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace loomia::test {

namespace {
std::filesystem::path tempBase() {
    const char* env = std::getenv("TMPDIR");
    return env && *env ? std::filesystem::path(env) : std::filesystem::path("/tmp");
}
} // namespace

TempDir::TempDir() {
    std::string pattern = (tempBase() / "loomia-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& file, const std::string& contents) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t countWorkFolders() {
    std::size_t count = 0;
    std::error_code ignored;
    for (const auto& item : std::filesystem::directory_iterator(tempBase(), ignored)) {
        if (item.path().filename().string().starts_with("Loomia-")) {
            ++count;
        }
    }
    return count;
}

} // namespace loomia::test
