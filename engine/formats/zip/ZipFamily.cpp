#include "engine/ArchiveFailure.h"
#include "engine/formats/ReadSteps.h"
#include "engine/formats/sevenzip/SevenZipPassword.h"
#include "engine/process/RunOptionsFor.h"

#include <string_view>

namespace loomia {

namespace {

// What the probe's technical listing tells: whether an entry is encrypted,
// and how many entries there are (one "Path = " line each), which spares
// the system TAR a counting pass of its own.
struct ZipProbe {
    bool encrypted = false;
    int entries = 0;
};

ZipProbe readProbe(std::string_view listing) {
    ZipProbe probe;
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        std::string_view line = listing.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line == "Encrypted = +") {
            probe.encrypted = true;
        } else if (line.starts_with("Path = ")) {
            ++probe.entries;
        }
        if (end == std::string_view::npos) {
            break;
        }
        listing.remove_prefix(end + 1);
    }
    return probe;
}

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
    std::vector<std::string> arguments{"l", "-slt", "-ba", "-p-"};
    const std::vector<std::string> names = sevenZipNames(archive, only);
    arguments.insert(arguments.end(), names.begin(), names.end());
    return readProbe(engine.run(engine.tool("7zz"), arguments, captured()));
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

void refuseEncryptedZip(ArchiveEngine& engine, const std::filesystem::path& file) {
    const std::vector<std::uint8_t> magic = ArchiveEngine::readPrefix(file, 2);
    if (magic.size() == 2 && magic[0] == 'P' && magic[1] == 'K' && probeZip(engine, file).encrypted) {
        throw ArchiveFailure(std::string(passwordRequiredMessage));
    }
}

void extractZipFamily(ArchiveEngine& engine, const std::filesystem::path& archive,
                      const std::filesystem::path& target, const std::string& password,
                      const std::optional<EntrySelection>& only) {
    const ZipProbe probe = probeZip(engine, archive, only);
    if (!probe.encrypted) {
        engine.tarRead(archive, ArchiveAction::unpack, target, password, probe.entries, only);
        return;
    }
    if (password.empty()) {
        throw ArchiveFailure(std::string(passwordRequiredMessage));
    }
    // 7-Zip tests the whole archive with the password first, so a wrong one
    // fails before anything is written; the test fills the first fifth of
    // the bar, the extraction the rest.
    ProgressScaling scaling(engine);
    scaling.map(0.0, 0.2);
    SevenZipPassword route = sevenZipReadPassword(password, "-p");
    std::vector<std::string> arguments{"t", "-y", "-bsp1"};
    arguments.insert(arguments.end(), route.arguments.begin(), route.arguments.end());
    const std::vector<std::string> names = sevenZipNames(archive, only);
    arguments.insert(arguments.end(), names.begin(), names.end());
    engine.run(engine.tool("7zz"), arguments, withInput(route.stdinPayload));
    scaling.map(0.2, 0.8);
    engine.tarRead(archive, ArchiveAction::unpack, target, password, probe.entries, only);
}

} // namespace loomia
