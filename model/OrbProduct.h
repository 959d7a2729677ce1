#pragma once

#include "model/SettingsKeys.h"

#include <string_view>

namespace loomia {

// An sRGB colour with opacity, components from 0 to 1.
struct RgbaColor {
    double red;
    double green;
    double blue;
    double opacity;

    bool operator==(const RgbaColor&) const = default;
};

// Product-wide values that several subsystems share.
class OrbProduct {
public:
    OrbProduct() = delete;

    static constexpr std::string_view name = "Loomia";
    // The application identifier: autostart entry, data folder, desktop file.
    static constexpr std::string_view identifier = "app.vantly.loomia";
    // Settings key of the interface language; exactly "en" means English.
    static constexpr std::string_view languageKey = SettingsKeys::interfaceLanguage;
    // The accent colour, built once and shared.
    static const RgbaColor& accent();
};

} // namespace loomia
