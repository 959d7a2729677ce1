// The engine's reader of the InstallShield unpacker's verbose listing.
#include "engine/formats/installshield/InstallShieldListing.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    loomia::parseInstallShieldListing(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
