#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace loomia {

// The unrar command lines the engine uses:
//   x|t|l -cfg- -@ -y -p<pw>|-p-|-p [-o-] -- ARCHIVE [TARGET/]
struct UnrarCommand {
    char command = 0; // 'x', 't' or 'l'
    enum class Password { given, none, fromInput } passwordMode = Password::none;
    std::string password; // with Password::given
    std::filesystem::path archive;
    std::filesystem::path target = "."; // for 'x'
};

// Empty on any argument outside that form.
std::optional<UnrarCommand> parseUnrarCommand(const std::vector<std::string>& arguments);

} // namespace loomia
