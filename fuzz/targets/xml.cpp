// xip's XML reader for xar tables of contents.
#include "XipError.h"
#include "XmlTree.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        parseXml(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const XipError&) {
    }
    return 0;
}
