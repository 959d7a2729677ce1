#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace loomia {

// The log line for a pipe, socket or device left out, by a format that
// cannot hold it when packing or by every extraction; the path follows.
inline constexpr std::string_view skippedSpecialPrefix = "Übersprungen (Pipe, Socket oder Gerät): ";

// The pipes, sockets and devices among the inputs and inside the input
// folders, as paths relative to root without "./".  Links are not followed.
// Items that cannot be read are left to the packer, which reports them.
std::vector<std::string> specialFilesIn(const std::filesystem::path& root,
                                        const std::vector<std::string>& inputs);

} // namespace loomia
