/*
 * Returns the version text set at build time, or 1.0.0 otherwise.
 */
#include "model/OrbVersion.h"

#include <string_view>

#ifndef LOOMIA_VERSION
// Defining it as empty also yields the fallback.
#define LOOMIA_VERSION ""
#endif

namespace loomia {

std::string OrbVersion::current() {
    constexpr std::string_view built = LOOMIA_VERSION;
    return built.empty() ? std::string("1.0.0") : std::string(built);
}

} // namespace loomia
