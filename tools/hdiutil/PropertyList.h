#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loomia::tools::hdiutil {

// One entry of the "blkx" resource: a partition's block table.
struct BlkxResource {
    std::string name;
    std::string id;
    std::vector<std::uint8_t> table; // the big-endian "mish" block
};

// The XML property list a UDIF image carries after its data fork; it holds
// the partitions' block tables in its resource-fork dictionary.
std::string udifPropertyList(const std::vector<BlkxResource>& partitions);

std::string base64Lines(const std::vector<std::uint8_t>& bytes, const std::string& indent);

} // namespace loomia::tools::hdiutil
