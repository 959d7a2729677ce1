#pragma once

#include <filesystem>
#include <vector>

namespace loomia {

// The file manager, as far as the model needs it.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    // Shows the item selected in a file-manager window; false when that failed.
    virtual bool reveal(const std::filesystem::path& item) = 0;
    // Shows several items; a file manager that can selects them in one
    // window.  Here: each in turn; false when none was shown.
    virtual bool revealAll(const std::vector<std::filesystem::path>& items) {
        bool shown = false;
        for (const std::filesystem::path& item : items) {
            shown = reveal(item) || shown;
        }
        return shown;
    }
    // Opens a folder in the file manager; false when that failed.
    virtual bool openFolder(const std::filesystem::path& folder) = 0;
};

} // namespace loomia
