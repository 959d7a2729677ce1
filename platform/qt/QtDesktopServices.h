#pragma once

#include "platform/DesktopServices.h"

namespace loomia {

// The freedesktop file manager over D-Bus (org.freedesktop.FileManager1),
// with the item's folder opened as the fallback.
class QtDesktopServices : public DesktopServices {
public:
    bool reveal(const std::filesystem::path& item) override;
    bool openFolder(const std::filesystem::path& folder) override;
};

} // namespace loomia
