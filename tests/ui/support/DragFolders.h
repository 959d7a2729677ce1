#pragma once

#include <filesystem>
#include <vector>

namespace loomia::test {

// The private drag folders in the (private) temporary directory.
inline std::vector<std::filesystem::path> dragFolders() {
    std::vector<std::filesystem::path> found;
    for (const auto& item : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
        if (item.path().filename().string().starts_with("Loomia-drag-")) {
            found.push_back(item.path());
        }
    }
    return found;
}

} // namespace loomia::test
