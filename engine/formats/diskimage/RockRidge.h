#pragma once

#include <filesystem>

namespace loomia {

// Whether an ISO 9660 image carries Rock Ridge names: its root directory's
// own record holds the System Use Sharing Protocol's "SP" entry and a Rock
// Ridge entry ("RR", "PX" or "NM").  Such an image keeps exact names,
// modes and symbolic links that its Joliet names (7-Zip's view) drop.
// False for anything that cannot be read as such an image.
bool hasRockRidge(const std::filesystem::path& image);

} // namespace loomia
