// The listing for the contents browser: one of five ways, chosen by the
// archive's extension and, for two kinds, by its first bytes.
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/catalog/ArchiveCatalog.h"
#include "engine/files/FileSystemFailure.h"
#include "engine/formats/ReadingScope.h"
#include "engine/formats/applearchive/AppleArchiveListing.h"
#include "engine/formats/diskimage/RockRidge.h"
#include "engine/formats/installshield/InstallShieldListing.h"
#include "engine/formats/sevenzip/SevenZipListing.h"
#include "engine/formats/sevenzip/SevenZipPassword.h"
#include "engine/formats/zip/ZipEntryCount.h"
#include "engine/text/PathExtension.h"

#include <algorithm>
#include <array>

namespace loomia {

namespace {

// Listed by the engine's own readers, which report rows through catalogEntry.
constexpr std::array<std::string_view, 23> readerExtensions{
    "wpress", "cpgz", "gz",   "gzip", "bz2",   "bzip2", "bz",  "xz",   "lzma", "lz",  "lzip", "br",
    "brotli", "zst",  "zstd", "lrz",  "lrzip", "tgz",   "tbz", "tbz2", "txz",  "tlz", "tzst"};

RunOptions captured(std::string stdinPayload = {}) {
    RunOptions options;
    options.capture = true;
    options.stdinPayload = std::move(stdinPayload);
    return options;
}

// Installs a collector as the engine's catalogEntry for one read and
// clears it again however the read ends.
class CatalogCollector {
public:
    explicit CatalogCollector(ArchiveEngine& engine) : engine_(engine) {
        engine_.catalogEntry = [this](ArchiveEntry entry) { rows_.push_back(std::move(entry)); };
    }
    CatalogCollector(const CatalogCollector&) = delete;
    CatalogCollector& operator=(const CatalogCollector&) = delete;
    ~CatalogCollector() { engine_.catalogEntry = nullptr; }

    std::vector<ArchiveEntry> take() { return std::move(rows_); }

private:
    ArchiveEngine& engine_;
    std::vector<ArchiveEntry> rows_;
};

// 7-Zip's technical listing, read into rows as it streams.  With
// `mayAsk`, throws PasswordComplaint instead of the tool's failure when
// 7-Zip could not open the names with the password.
struct PasswordComplaint {};

std::vector<ArchiveEntry> sevenZipListing(ArchiveEngine& engine, const std::filesystem::path& archive,
                                          const std::string& password, bool mayAsk) {
    const SevenZipPassword secret = sevenZipReadPassword(password, "-p-");
    // Without "-ba": 7-Zip then names what is wrong with a damaged archive
    // ("Unexpected end of archive"), which reaches the log when it fails.
    std::vector<std::string> arguments{"l", "-slt", "-sccUTF-8"};
    arguments.insert(arguments.end(), secret.arguments.begin(), secret.arguments.end());
    arguments.insert(arguments.end(), {"--", archive.string()});
    // Rows are formed while 7zz still writes: the listing text (25 MB for
    // 100,000 entries) is never held whole.
    SevenZipListing listing;
    // A ZIP states its entry count at its end: the rows are then sized once.
    if (const std::optional<std::size_t> count = zipEntryCount(archive)) {
        listing.reserve(*count);
    }
    RunOptions options = captured(secret.stdinPayload);
    options.captureInto = &listing;
    try {
        engine.run(engine.tool("7zz"), arguments, options);
    } catch (const ArchiveFailure&) {
        if (mayAsk && listing.passwordComplaint() && !engine.isCancelled()) {
            throw PasswordComplaint{};
        }
        throw;
    }
    std::vector<ArchiveEntry> rows = listing.takeRows();
    // This line has no English form: it stays German in both languages.
    engine.emit(std::to_string(rows.size()) + " Archiveinträge gelesen.\n");
    return rows;
}

// Lists with the password; when the names are encrypted and it does not
// open them, asks for one (as the extraction's password probe does) until
// one does or the user declines, which cancels the engine.
std::vector<ArchiveEntry> sevenZipRows(ArchiveEngine& engine, const std::filesystem::path& archive,
                                       const std::string& password,
                                       const ArchiveEngine::PasswordRequest& request) {
    std::string candidate = password;
    for (;;) {
        try {
            return sevenZipListing(engine, archive, candidate, static_cast<bool>(request));
        } catch (const PasswordComplaint&) {
        }
        const std::optional<std::string> answer = request(!candidate.empty());
        if (!answer || answer->empty()) {
            engine.cancel();
            throw ArchiveFailure(std::string(cancelledMessage));
        }
        candidate = *answer;
    }
}

std::vector<ArchiveEntry> catalogRows(ArchiveEngine& engine, const std::filesystem::path& archive,
                                      const std::string& password,
                                      const ArchiveEngine::PasswordRequest& request) {
    const std::string ext = lowerExtension(archive);
    if (ext == "cpt") {
        throw ArchiveFailure("Bei CPT ist in dieser Version nur Entpacken und Prüfen verfügbar.");
    }
    if (ext == "is3" || ArchiveEngine::isInstallShield(archive)) {
        const std::string output =
            engine.run(engine.tool("unshieldv3"), {"list", "-v", archive.string()}, captured());
        return parseInstallShieldListing(output);
    }
    bool zipBased = false;
    if (ext == "aar") {
        const std::vector<std::uint8_t> magic = ArchiveEngine::readPrefix(archive, 2);
        zipBased = magic.size() == 2 && magic[0] == 'P' && magic[1] == 'K';
        if (!zipBased) {
            const std::string output =
                engine.run(engine.systemTool(SystemTool::aa),
                           {"list", "-list-format", "json", "-i", archive.string()}, captured());
            return parseAppleArchiveListing(output);
        }
    }
    // An ISO image with Rock Ridge names is read by the system TAR, which
    // lists those names and links instead of the Joliet ones.
    const bool rockRidge = ext == "iso" && hasRockRidge(archive);
    if (rockRidge || (!zipBased && std::find(readerExtensions.begin(), readerExtensions.end(), ext) !=
                                       readerExtensions.end())) {
        std::vector<ArchiveEntry> rows;
        {
            CatalogCollector collector(engine);
            engine.read(ArchiveRequest{.action = ArchiveAction::list,
                                       .format = ArchiveFormat::rar,
                                       .files = {archive},
                                       .destination = std::nullopt,
                                       .password = password,
                                       .volume = std::nullopt,
                                       .compression = 3});
            rows = collector.take();
        }
        std::erase_if(rows, [](const ArchiveEntry& row) { return row.path.empty() || row.path == "."; });
        return rows;
    }

    return sevenZipRows(engine, archive, password, request);
}

} // namespace

std::vector<ArchiveEntry> ArchiveEngine::catalog(const std::filesystem::path& archive,
                                                 const std::string& password,
                                                 const PasswordRequest& request) {
    return withFileSystemMessages([&] {
        requireRegularFile(archive);
        const ReadingScope reading(*this);
        return catalogRows(*this, archive, password, request);
    });
}

} // namespace loomia
