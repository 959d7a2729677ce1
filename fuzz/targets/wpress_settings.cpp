// The check of a WPRESS backup's settings file for compression or encryption.
#include "engine/formats/wpress/WpressSettings.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    loomia::wpressSettingsDeclareExtras(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
