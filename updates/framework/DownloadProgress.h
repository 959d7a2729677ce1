#pragma once

#include <cstdint>
#include <optional>

namespace loomia::updates {

// The download bar's value from the expected length and the bytes received:
// none while the length is unknown (0), so the bar stays indeterminate;
// otherwise received / expected, never more than 1.
struct DownloadProgress {
    std::uint64_t expected = 0;
    std::uint64_t received = 0;

    void restart() { expected = received = 0; }
    std::optional<double> fraction() const {
        if (expected == 0) {
            return std::nullopt;
        }
        const double value = static_cast<double>(received) / static_cast<double>(expected);
        return value < 1.0 ? value : 1.0;
    }
};

// An extraction fraction as the bar shows it: below 0 and not-a-number give
// 0, above 1 gives 1.
inline double clampedFraction(double value) {
    if (!(value > 0.0)) {
        return 0.0;
    }
    return value < 1.0 ? value : 1.0;
}

} // namespace loomia::updates
