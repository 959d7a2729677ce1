#pragma once

#include <QImage>

namespace loomia {

// The application's preview icon ("AppIconPreview.png" in the resource
// folder's images), read on first use and kept for the life of the process;
// null when the file is missing or unreadable (nothing is reported then).
struct BrandIcon {
    static const QImage& image();
};

} // namespace loomia
