#pragma once

#include <string>

namespace loomia {

// The installed version text.
class OrbVersion {
public:
    OrbVersion() = delete;

    // The version the build was made with; "1.0.0" when the build gave none.
    static std::string current();
};

} // namespace loomia
