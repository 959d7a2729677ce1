#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace loomia {

// The 7zz command lines the engine runs on archives that may be RAR:
//   l -slt -ba [-sccUTF-8] -p<pw>|-p- -- A      listing, probes
//   l|t|x -y [-bsp1] [-bb1] [-bd] -p... [-aos] [-o<dir>] -- A
// Other command lines are not answered here.
struct SevenCommand {
    char command = 0;                    // 'l', 't' or 'x'
    bool technical = false;              // -slt
    bool bare = false;                   // -ba
    bool percentages = false;            // -bsp1
    bool entryLines = false;             // -bb1
    std::optional<std::string> password; // -p<pw>; none: asked on standard input when needed
    std::filesystem::path output = ".";  // -o<dir>
    std::filesystem::path archive;
};

std::optional<SevenCommand> parseSevenCommand(const std::vector<std::string>& arguments);

} // namespace loomia
