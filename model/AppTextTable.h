#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace loomia {

struct AppTextRow {
    std::string_view german;
    std::string_view english;
    // Both sides are completed with the installed version text.
    bool appendsVersion = false;
};

inline constexpr std::size_t appTextRowCount = 258;

// The German-English text table in its fixed order.
extern const std::array<AppTextRow, appTextRowCount> appTextRows;

} // namespace loomia
