// hdiutil's UDIF handling.  The partition map and chunks of an image it
// attaches are read by 7-Zip; our code tells the kind of an image by its
// signatures, and writes UDIF images whose trailer and property list the
// readers must find where it says.  The input is both an image to tell and,
// after a length byte and a partition name, the raw data of a new image.
#include "ImageKind.h"
#include "UdifWriter.h"
#include "XmlTree.h"
#include "support/MemoryFile.h"
#include "tools/toolsupport/ToolError.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

using namespace loomia;
using namespace loomia::tools;
using namespace loomia::tools::hdiutil;
using namespace loomia::tools::xip;

namespace {

std::uint64_t bigEndian(const std::string& bytes, std::size_t at) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

std::string contents(int fd) {
    std::string bytes(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
    if (::pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        std::abort();
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemoryFile input;
    static fuzz::MemoryFile raw;
    static fuzz::MemoryFile image;
    input.fill(data, size);
    isUdif(input.path());
    isIso9660(input.path());

    if (size == 0) {
        return 0;
    }
    const std::size_t nameLength = std::min<std::size_t>(data[0] % 64, size - 1);
    const std::string name(reinterpret_cast<const char*>(data) + 1, nameLength);
    raw.fill(data + 1 + nameLength, size - 1 - nameLength);
    image.fill(nullptr, 0);
    try {
        writeUdif(raw.fd(), image.fd(), name);
    } catch (const ToolError&) {
        return 0; // an empty image
    }
    if (!isUdif(image.path())) {
        std::abort();
    }
    const std::string bytes = contents(image.fd());
    const std::size_t koly = bytes.size() - 512;
    const std::uint64_t xmlOffset = bigEndian(bytes, koly + 216);
    const std::uint64_t xmlLength = bigEndian(bytes, koly + 224);
    if (xmlOffset != bigEndian(bytes, koly + 32) || xmlOffset + xmlLength != koly) {
        std::abort();
    }
    try {
        parseXml(std::string_view(bytes).substr(xmlOffset, xmlLength));
    } catch (const ToolError& error) {
        std::fprintf(stderr, "the property list does not parse: %s\n", error.what());
        std::abort();
    }
    return 0;
}
