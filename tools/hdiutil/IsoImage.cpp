#include "IsoImage.h"

#include "Subprocess.h"
#include "tools/toolsupport/ToolError.h"

#include <system_error>

namespace loomia::tools::hdiutil {

namespace {

// ISO 9660 volume identifiers hold 32 bytes; a longer name is cut there,
// never inside a UTF-8 sequence.
std::string volumeIdentifier(const std::string& name) {
    constexpr std::size_t limit = 32;
    if (name.size() <= limit) {
        return name;
    }
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return name.substr(0, end);
}

} // namespace

void makeIsoImage(const std::filesystem::path& folder, const std::string& volumeName,
                  const std::filesystem::path& output) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        throw ToolError(folder.string() + ": not a folder");
    }
    // Absolute paths: the mkisofs personality takes no "--", so a relative
    // path beginning with '-' would be read as an option.
    const std::filesystem::path source = std::filesystem::absolute(folder);
    const std::filesystem::path target = std::filesystem::absolute(output);
    // ISO level 3 lets files of 4 GiB and more be stored in several extents.
    // Rock Ridge keeps modes and symbolic links, which plain ISO 9660 and
    // Joliet cannot hold.  It is xorriso's default; -R says so, so that links
    // are never dropped should the default change.
    const ProgramResult result =
        runProgram("xorriso",
                   {"-as", "mkisofs", "-quiet", "-iso-level", "3", "-R", "-J", "-V",
                    volumeIdentifier(volumeName), "-o", target.string(), source.string()},
                   true);
    if (!result.launched || result.exitStatus != 0) {
        throw ToolError("xorriso failed" + (result.output.empty() ? std::string() : ":\n" + result.output));
    }
}

} // namespace loomia::tools::hdiutil
