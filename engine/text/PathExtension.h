#pragma once

#include <filesystem>
#include <string>

namespace loomia {

// The file name's last extension without the dot, lower-cased ("TAR.GZ"
// gives "gz"); the empty text when there is none.
inline std::string lowerExtension(const std::filesystem::path& file) {
    std::string extension = file.filename().extension().string();
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}

} // namespace loomia
