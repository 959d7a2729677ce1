/*
 * Both overloads report whether backgroundArgument appears among the arguments at any position,
 * argv[0] included; the argc/argv form skips null entries.
 */
#include "model/ArchiveLaunchPolicy.h"

#include <algorithm>
#include <string_view>

namespace loomia {

bool ArchiveLaunchPolicy::isBackgroundLaunch(std::span<const std::string> arguments) {
    return std::ranges::any_of(arguments,
                               [](const std::string& argument) { return argument == backgroundArgument; });
}

bool ArchiveLaunchPolicy::isBackgroundLaunch(int argc, const char* const* argv) {
    for (int index = 0; index < argc; ++index) {
        if (argv[index] && std::string_view(argv[index]) == backgroundArgument) {
            return true;
        }
    }
    return false;
}

} // namespace loomia
