#include "engine/ArchiveEngine.h"
#include "engine/RunOptionsFor.h"

#include <string_view>

namespace loomia {

namespace {

// The non-empty pieces between line feeds of a TAR listing.
std::vector<std::string_view> listedNames(std::string_view listing) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    while (start <= listing.size()) {
        std::size_t end = listing.find('\n', start);
        if (end == std::string_view::npos) {
            end = listing.size();
        }
        if (end > start) {
            names.push_back(listing.substr(start, end - start));
        }
        start = end + 1;
    }
    return names;
}

} // namespace

void ArchiveEngine::tarRead(const std::filesystem::path& archive, ArchiveAction action,
                            const std::filesystem::path& target, const std::string& password) {
    // The system TAR takes a password only as an argument.
    std::vector<std::string> passwordArguments;
    if (!password.empty()) {
        passwordArguments = {"--passphrase", password};
    }
    const auto withPassword = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), passwordArguments.begin(), passwordArguments.end());
        return arguments;
    };
    const std::filesystem::path tar = systemTool(SystemTool::tar);
    const std::string listing = run(tar, withPassword({"-tf", archive.string()}), captured());

    if (action == ArchiveAction::list) {
        emit(listing);
        if (catalogEntry) {
            for (std::string_view name : listedNames(listing)) {
                catalogEntry(ArchiveEntry(std::string(name), name.ends_with('/'), std::nullopt));
            }
        }
        return;
    }
    // The verbose TAR prints one "x " line per entry; the listing's count
    // turns them into a fraction.
    const int expected = static_cast<int>(listedNames(listing).size());
    run(tar, withPassword({"-xvkf", archive.string(), "-C", target.string(), "--no-same-owner"}),
        countingEntries(expected));
}

} // namespace loomia
