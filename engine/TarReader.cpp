#include "engine/ArchiveEngine.h"
#include "engine/RunOptionsFor.h"
#include "engine/TarEntryCount.h"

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
                            const std::filesystem::path& target, const std::string& password,
                            std::optional<int> entryCount) {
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
    if (action == ArchiveAction::list) {
        const std::string listing = run(tar, withPassword({"-tf", archive.string()}), captured());
        emit(listing);
        if (catalogEntry) {
            for (std::string_view name : listedNames(listing)) {
                catalogEntry(ArchiveEntry(std::string(name), name.ends_with('/'), std::nullopt));
            }
        }
        return;
    }
    // The verbose TAR prints one "x " line per entry; the number of entries
    // turns them into a fraction.  A TAR's own headers give it at little
    // cost; anything else is counted by the tool's listing.
    if (!entryCount) {
        entryCount = countTarEntries(archive);
    }
    if (!entryCount) {
        const std::string listing = run(tar, withPassword({"-tf", archive.string()}), captured());
        entryCount = static_cast<int>(listedNames(listing).size());
    }
    if (action == ArchiveAction::test) {
        // Every entry is decoded and checked, but to the null device: a test
        // needs no space for the contents.
        run(tar, withPassword({"-xvOf", archive.string()}), countingEntriesOutputDiscarded(*entryCount));
        return;
    }
    // Whoever runs the extraction, nothing but names, contents, times and
    // plain permissions is restored: no owners, set-user-ID bits, file
    // flags (an immutable file could not be removed again), extended
    // attributes or access lists.
    run(tar,
        withPassword({"-xvkf", archive.string(), "-C", target.string(), "--no-same-owner",
                      "--no-same-permissions", "--no-fflags", "--no-xattrs", "--no-acls"}),
        countingEntries(*entryCount));
}

} // namespace loomia
