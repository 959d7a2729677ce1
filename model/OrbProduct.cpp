/*
 * Builds the accent colour once, on first use, and returns it by reference.
 */
#include "model/OrbProduct.h"

namespace loomia {

const RgbaColor& OrbProduct::accent() {
    static const RgbaColor color{1.0, 0.59, 0.0, 1.0};
    return color;
}

} // namespace loomia
