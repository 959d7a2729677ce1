// xip's xar container read in this process, where a descriptor left open
// would show.
#include "tools/xip/XarArchive.h"
#include "support/TempDir.h"
#include "support/XipBuilder.h"
#include "tools/toolsupport/ToolError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace loomia::test;
using loomia::tools::ToolError;
using loomia::tools::xip::XarArchive;

namespace {

// Counts this process's open descriptors as the entries of /proc/self/fd; the iterator's own
// descriptor is open during both counts, so the two counts can be compared directly.
std::size_t openDescriptors() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                  std::filesystem::directory_iterator()));
}

TEST(XarArchive, AnArchiveThatFailsToOpenLeavesNoDescriptorOpen) {
    TempDir dir;
    std::string damaged = makeXar({{.name = "Content", .data = "x"}});
    damaged[40] = static_cast<char>(damaged[40] ^ 0xFF); // inside the packed table of contents
    for (const auto& [name, bytes] :
         {std::pair{"short", std::string("xar!")}, std::pair{"damaged", damaged}}) {
        SCOPED_TRACE(name);
        std::ofstream(dir / name, std::ios::binary) << bytes;
        const std::size_t before = openDescriptors();
        // Twenty failures per file, so one descriptor kept by each failure would show as a rise of
        // 20.
        for (int i = 0; i < 20; ++i) {
            EXPECT_THROW(XarArchive archive(dir / name), ToolError);
        }
        // Compared per file, after the file has been written and closed, so only descriptors left
        // behind by the failing constructor can differ.
        EXPECT_EQ(openDescriptors(), before);
    }
}

} // namespace
