// The engine's reader of the Apple Archive tool's JSON listing.
#include "engine/ArchiveFailure.h"
#include "engine/formats/applearchive/AppleArchiveListing.h"
#include "engine/text/Json.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        loomia::parseAppleArchiveListing(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const loomia::JsonError&) {
    } catch (const loomia::ArchiveFailure&) {
    }
    return 0;
}
