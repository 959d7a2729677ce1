#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace loomia::fuzz {

// A private folder for the targets that unpack: emptied before each input,
// so what one input unpacked cannot meet the next.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/loomia-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::abort();
        }
        root_ = pattern;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // An empty folder inside this one.
    const std::filesystem::path& fresh() {
        std::error_code ignored;
        std::filesystem::remove_all(root_ / "out", ignored);
        std::filesystem::create_directory(root_ / "out");
        target_ = root_ / "out";
        return target_;
    }

private:
    std::filesystem::path root_;
    std::filesystem::path target_;
};

} // namespace loomia::fuzz
