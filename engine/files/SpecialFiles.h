#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace loomia {

// The pipes, sockets and devices among the inputs and inside the input
// folders, as paths relative to root without "./".  Links are not followed.
// Items that cannot be read are left to the packer, which reports them.
std::vector<std::string> specialFilesIn(const std::filesystem::path& root,
                                        const std::vector<std::string>& inputs);

} // namespace loomia
