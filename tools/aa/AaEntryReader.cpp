/*
 * Reads one entry header from the archive stream: first the six-byte prefix, then the rest of the
 * header as long as that prefix states, and hands the whole header to decodeAaHeader. A clean end
 * before any prefix byte yields nothing, and any other shortfall throws.
 */
#include "tools/aa/AaEntryReader.h"

#include "tools/toolsupport/ToolError.h"

#include <vector>

namespace loomia::tools {

std::optional<AaHeader> readAaHeader(ArchiveInput& input, std::uint64_t index) {
    const std::string what = "the header of entry " + std::to_string(index);
    std::vector<std::uint8_t> bytes(aaPrefixSize);
    if (!input.readExact(bytes, what)) {
        return std::nullopt;
    }
    if (!isAaMagic(bytes)) {
        throw ToolError("damaged archive: entry " + std::to_string(index) + " does not start with AA01");
    }
    // The u16 size is little-endian and includes the prefix, so bytes 0x2A 0x01 give 298 and 292
    // more bytes are read below.
    const std::size_t size = bytes[4] | (bytes[5] << 8);
    // A size below six can't hold the prefix it counts, and the resize and subspan below need at
    // least six bytes.
    if (size < aaPrefixSize) {
        throw ToolError("damaged archive: " + what + " states an impossible size");
    }
    bytes.resize(size);
    if (!input.readExact(std::span(bytes).subspan(aaPrefixSize), what)) {
        throw ToolError("damaged archive: " + what + " is cut short");
    }
    return decodeAaHeader(bytes);
}

char aaEntryType(const AaHeader& header) {
    const AaField* type = header.find("TYP");
    // Only a number field counts, and its low byte becomes the letter; a missing TYP, or one of
    // another type, gives 0.
    return type && type->type == AaFieldType::number ? static_cast<char>(type->number) : 0;
}

} // namespace loomia::tools
