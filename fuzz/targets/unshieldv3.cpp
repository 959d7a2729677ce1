// Our InstallShield 3 reader: the table of contents, the dates, and every
// member's data decoded (to the null device) as an extraction would.
#include "tools/toolsupport/DescriptorIo.h"
#include "tools/toolsupport/ToolError.h"
#include "tools/unshieldv3/DclExplode.h"
#include "tools/unshieldv3/Is3Archive.h"

#include <fcntl.h>

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace loomia::tools;

// The descriptor is opened once per process and shared by every input; decoded bytes go there, so
// extraction runs without writing files.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const std::span<const std::uint8_t> archive(data, size);
    std::vector<Is3Member> members;
    try {
        // A ToolError while reading the table of contents ends this input with nothing to decode.
        members = readIs3Members(archive);
    } catch (const ToolError&) {
        return 0;
    }
    for (const Is3Member& member : members) {
        member.modified.text();
        member.modified.moment();
        // Members marked split, and stored members whose compressed size differs from their size,
        // are skipped before any data is read.
        if (member.split || (member.stored && member.compressedSize != member.size)) {
            continue;
        }
        try {
            if (member.stored) {
                writeAll(null, member.data(archive), member.path);
            } else {
                // Compressed members are exploded with member.size as the length to produce.
                explodeTo(member.data(archive), null, member.size, member.path);
            }
        } catch (const ToolError&) {
        }
    }
    return 0;
}
