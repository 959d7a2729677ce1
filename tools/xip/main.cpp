// xip: expands a XIP archive into the working folder.  Only one command line
// is answered:
//     xip --expand ARCHIVE
// A XIP archive is a xar container whose "Content" member is a pbzx stream
// (xz-compressed chunks) of a cpio archive.  Its signature cannot be checked
// on Linux and is ignored; the member checksums of the table of contents are
// verified.
#include "Expansion.h"
#include "PbzxStream.h"
#include "XarArchive.h"
#include "tools/toolsupport/ToolError.h"

#include <cstdio>
#include <exception>
#include <string_view>

namespace loomia::tools::xip {
namespace {

constexpr int usageExit = 2;

int run(int argc, char** argv) {
    if (argc != 3 || std::string_view(argv[1]) != "--expand" || std::string_view(argv[2]).empty()) {
        std::fprintf(stderr, "usage: xip --expand ARCHIVE\n");
        return usageExit;
    }
    try {
        const XarArchive archive(argv[2]);
        PbzxStream payload(archive.open(archive.member("Content")));
        expandCpio(payload, ".");
        // The rest of the member (padding after the cpio trailer) is read too,
        // so its checksum is verified.
        std::uint8_t rest[65536];
        while (payload.read(rest, sizeof rest) > 0) {
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "xip: %s: %s\n", argv[2], error.what());
        return 1;
    }
    return 0;
}

} // namespace
} // namespace loomia::tools::xip

int main(int argc, char** argv) {
    return loomia::tools::xip::run(argc, argv);
}
