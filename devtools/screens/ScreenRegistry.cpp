/*
 * A function-local static, created on first call, so the static registrations in any file can
 * append to it.
 */
#include "ScreenRegistry.h"

namespace loomia::screens {

std::vector<Screen>& ScreenRegistry::all() {
    static std::vector<Screen> screens;
    return screens;
}

} // namespace loomia::screens
