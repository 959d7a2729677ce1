#pragma once

#include <filesystem>

namespace loomia {

// The file manager, as far as the model needs it.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    // Shows the item selected in a file-manager window; false when that failed.
    virtual bool reveal(const std::filesystem::path& item) = 0;
    // Opens a folder in the file manager; false when that failed.
    virtual bool openFolder(const std::filesystem::path& folder) = 0;
};

} // namespace loomia
