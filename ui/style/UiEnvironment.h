#pragma once

#include <optional>

namespace loomia {

// What the desktop asks of the interface's drawing, read at every paint.
// Tests and the screenshot tool replace it with a fixed description.
struct UiEnvironment {
    // The surface material the glass is drawn with when transparency is not
    // reduced.  Linux has one rendition; `legacy` keeps the older painted
    // backdrop reachable.
    enum class Material { glass, legacy };

    // Opaque window-background fills instead of glass: no compositor runs,
    // or the desktop asks for it.
    bool reduceTransparency = false;
    // Changes jump instead of animating.
    bool reduceMotion = false;
    Material material = Material::glass;

    // The description in force: the override when one is set, else what
    // the desktop says (asked once per process, then kept).
    static UiEnvironment current();
    // Replaces the description until reset with std::nullopt.
    static void override(std::optional<UiEnvironment> environment);
    // What the desktop says right now.
    static UiEnvironment detect();
};

} // namespace loomia
