#include "engine/ArchiveFailure.h"
#include "engine/formats/ReadSteps.h"
#include "engine/formats/sevenzip/SevenZipPassword.h"
#include "engine/formats/sevenzip/SevenZipProbeListing.h"
#include "engine/process/RunOptionsFor.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace loomia {

namespace {

// What the probe's technical listing tells: whether an entry is encrypted,
// and how many entries there are (one "Path = " line each), which spares
// the system TAR a counting pass of its own.  Read as it streams; without
// "-ba" 7-Zip also names what is wrong with a damaged archive ("Unexpected
// end of archive"), and those lines, not the listing, reach the log when
// the probe fails.
struct ZipProbe {
    bool encrypted = false;
    std::size_t entries = 0;
};

// With only, 7-Zip lists just that entry (a folder with everything in it),
// its name taken as it is (-spd), never as a wildcard.
std::vector<std::string> sevenZipNames(const std::filesystem::path& archive,
                                       const std::optional<EntrySelection>& only) {
    if (!only) {
        return {"--", archive.string()};
    }
    return {"-spd", "--", archive.string(), only->path};
}

ZipProbe probeZip(ArchiveEngine& engine, const std::filesystem::path& archive,
                  const std::optional<EntrySelection>& only = std::nullopt) {
    SevenZipProbeListing listing;
    RunOptions options = captured();
    options.captureInto = &listing;
    std::vector<std::string> arguments{"l", "-slt", "-p-"};
    const std::vector<std::string> names = sevenZipNames(archive, only);
    arguments.insert(arguments.end(), names.begin(), names.end());
    engine.run(engine.tool("7zz"), arguments, options);
    return {listing.encryptedEntry(), listing.entries()};
}

int entryCount(std::size_t entries) {
    return static_cast<int>(std::min<std::size_t>(entries, INT_MAX));
}

// Puts the owner's progress callback back however the extraction ends, so
// it is never left wrapped.
class ProgressScaling {
public:
    explicit ProgressScaling(ArchiveEngine& engine) : engine_(engine), owner_(engine.progress) {}
    ProgressScaling(const ProgressScaling&) = delete;
    ProgressScaling& operator=(const ProgressScaling&) = delete;
    ~ProgressScaling() { engine_.progress = owner_; }

    // From now on the owner sees offset + value * share.
    void map(double offset, double share) {
        engine_.progress = [this, offset, share](std::optional<double> value) {
            if (owner_) {
                owner_(value ? std::optional<double>(offset + *value * share) : std::nullopt);
            }
        };
    }

private:
    ArchiveEngine& engine_;
    const ArchiveEngine::ProgressCallback owner_;
};

} // namespace

bool isZipFamily(const std::filesystem::path& archive) {
    const std::string ext = archiveExtension(archive);
    std::string_view rest = zipFamilyExtensions;
    while (!rest.empty()) {
        const std::size_t space = std::min(rest.find(' '), rest.size());
        if (rest.substr(0, space) == ext) {
            return true;
        }
        rest.remove_prefix(std::min(space + 1, rest.size()));
    }
    return false;
}

void refuseEncryptedZip(ArchiveEngine& engine, const std::filesystem::path& file) {
    const std::vector<std::uint8_t> magic = ArchiveEngine::readPrefix(file, 2, engine.toolFolder());
    if (magic.size() == 2 && magic[0] == 'P' && magic[1] == 'K' && probeZip(engine, file).encrypted) {
        throw ArchiveFailure(std::string(passwordRequiredMessage));
    }
}

void testZipFamily(ArchiveEngine& engine, const std::filesystem::path& archive, const std::string& password,
                   const std::optional<EntrySelection>& only) {
    // 7-Zip tests the archive with the password, so a wrong one fails
    // before anything is written; the test fills the first part of the bar.
    ProgressScaling scaling(engine);
    scaling.map(0.0, zipTestShare);
    SevenZipPassword route = sevenZipReadPassword(password, "-p");
    std::vector<std::string> arguments{"t", "-y", "-bsp1"};
    arguments.insert(arguments.end(), route.arguments.begin(), route.arguments.end());
    const std::vector<std::string> names = sevenZipNames(archive, only);
    arguments.insert(arguments.end(), names.begin(), names.end());
    engine.run(engine.tool("7zz"), arguments, withInput(route.stdinPayload));
}

void extractZipFamily(ArchiveEngine& engine, const std::filesystem::path& archive,
                      const std::filesystem::path& target, const std::string& password,
                      const std::optional<EntrySelection>& only) {
    ProgressScaling scaling(engine);
    // The password probe of this job has just listed the archive and tested
    // it completely with this password: neither is done twice.
    const std::optional<std::size_t> confirmed =
        password.empty() ? std::nullopt : engine.takePasswordConfirmation(archive, password);
    if (confirmed && !only) {
        scaling.map(zipTestShare, 1.0 - zipTestShare);
        engine.tarRead(archive, ArchiveAction::unpack, target, password, entryCount(*confirmed), only);
        return;
    }
    const ZipProbe probe = probeZip(engine, archive, only);
    if (!probe.encrypted) {
        engine.tarRead(archive, ArchiveAction::unpack, target, password, entryCount(probe.entries), only);
        return;
    }
    if (password.empty()) {
        throw ArchiveFailure(std::string(passwordRequiredMessage));
    }
    if (!confirmed) {
        testZipFamily(engine, archive, password, only);
    }
    scaling.map(zipTestShare, 1.0 - zipTestShare);
    engine.tarRead(archive, ArchiveAction::unpack, target, password, entryCount(probe.entries), only);
}

} // namespace loomia
