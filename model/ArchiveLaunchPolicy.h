#pragma once

#include <span>
#include <string>

namespace loomia {

// Whether the application was started in the background (by the autostart
// entry): the desktop has no launch event for that, so the entry passes
// "--background".
class ArchiveLaunchPolicy {
public:
    ArchiveLaunchPolicy() = delete;

    static constexpr const char* backgroundArgument = "--background";

    // True when any argument equals "--background" exactly.
    static bool isBackgroundLaunch(std::span<const std::string> arguments);
    static bool isBackgroundLaunch(int argc, const char* const* argv);
};

} // namespace loomia
