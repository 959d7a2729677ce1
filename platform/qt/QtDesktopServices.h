#pragma once

#include "platform/DesktopServices.h"

#include <vector>

namespace loomia {

// The freedesktop file manager over D-Bus (org.freedesktop.FileManager1),
// with the item's folder opened as the fallback.
class QtDesktopServices : public DesktopServices {
public:
    bool reveal(const std::filesystem::path& item) override;
    // Several items in one file-manager window; falls back to the first
    // item's folder.
    bool revealAll(const std::vector<std::filesystem::path>& items) override;
    bool openFolder(const std::filesystem::path& folder) override;
};

} // namespace loomia
