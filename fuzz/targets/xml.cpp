// xip's XML reader for xar tables of contents.
#include "XmlTree.h"
#include "tools/toolsupport/ToolError.h"

#include <cstdint>
#include <string_view>

using namespace loomia::tools;
using namespace loomia::tools::xip;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        parseXml(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const ToolError&) {
    }
    return 0;
}
