/*
 * Lists, tests or unpacks an archive by choosing an external tool from its lowercased extension
 * and, for some formats, its content. read makes the archive path absolute and sets the target:
 * the destination when unpacking, or a "Test" folder in a work folder otherwise. It then calls
 * readChosen. When unpacking, the tools write into a StagingFolder, whose result is afterwards
 * moved into the target.
 */
#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/FileSystemFailure.h"
#include "engine/PasswordLine.h"
#include "engine/ReadSteps.h"
#include "engine/RunOptionsFor.h"
#include "engine/StagingFolder.h"
#include "engine/WorkFolder.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace loomia {

namespace {

// The comparison is exact, so ext must already be lowercase, as archiveExtension returns it.
template <std::size_t N> bool isOneOf(const std::string& ext, const std::array<std::string_view, N>& list) {
    return std::ranges::find(list, ext) != list.end();
}

// "r00" to "r99": the old RAR volume names.
bool isRarVolume(const std::string& ext) {
    return ext.size() == 3 && ext[0] == 'r' && std::isdigit(static_cast<unsigned char>(ext[1])) &&
           std::isdigit(static_cast<unsigned char>(ext[2]));
}

// These ZIP-based names go to extractZipFamily only when unpacking. Listing or testing them falls
// through to sevenRead.
constexpr std::array<std::string_view, 7> zipFamily{"zip", "jar", "war", "ipa", "apk", "appx", "xpi"};
constexpr std::array<std::string_view, 5> tarFamily{"tar", "pax", "cpio", "cpgz", "spk"};
// Single compressed streams, including combined tar forms such as "tgz". "a.tar.gz" has the
// extension "gz" and lands here too.
constexpr std::array<std::string_view, 21> singleStreams{
    "gz",  "gzip", "bz2", "bzip2", "bz",  "xz",  "lzma", "lz",  "lzip", "br",  "brotli",
    "zst", "zstd", "lrz", "lrzip", "tgz", "tbz", "tbz2", "txz", "tlz",  "tzst"};

void readRar(ArchiveEngine& engine, ArchiveAction action, const std::filesystem::path& archive,
             const std::filesystem::path& target, const std::string& password) {
    // "-p" without a value: the password comes as one line on standard input.
    requireOneLine(password, "\n");
    // An empty password gives "-p-" and empty input, so nothing is written to the tool.
    std::vector<std::string> arguments{readerCommandLetter(action), "-cfg-", "-@", "-y",
                                       password.empty() ? "-p-" : "-p"};
    if (action == ArchiveAction::unpack) {
        arguments.insert(arguments.end(), {"-o-", "--", archive.string(), target.string() + "/"});
    } else {
        arguments.insert(arguments.end(), {"--", archive.string()});
    }
    engine.run(engine.tool("archive-reader"), arguments, withInput(password.empty() ? "" : password + "\n"));
}

// unar takes a password as an argument or, kept off the command line, as
// the answer to its question on a terminal.
void readCpt(ArchiveEngine& engine, const std::filesystem::path& archive, const std::filesystem::path& target,
             const std::string& password) {
    // Without a password no terminal answer is set, and the options keep their defaults.
    RunOptions options;
    if (!password.empty()) {
        requireOneLine(password, "\n");
        options.terminalAnswer = RunOptions::TerminalAnswer{"Password (will not be shown): ", password};
    }
    engine.run(engine.tool("unar"), {"-D", "-s", "-o", target.string(), archive.string()}, options);
}

void readChosen(ArchiveEngine& engine, const ArchiveRequest& request, const std::filesystem::path& archive,
                const std::string& ext, const std::filesystem::path& target,
                const std::filesystem::path& temp, const std::filesystem::path& scratch) {
    const ArchiveAction action = request.action;
    const bool listing = action == ArchiveAction::list;
    // The order of the tests matters. RAR names and volumes go to the RAR reader for every action,
    // before any content check below.
    if (ext == "rar" || isRarVolume(ext)) {
        readRar(engine, action, archive, target, request.password);
    } else if (action == ArchiveAction::unpack && isOneOf(ext, zipFamily)) {
        extractZipFamily(engine, archive, target, request.password);
    } else if (ext == "wpress") {
        engine.wpress(archive, action, target);
    } else if (ext == "is3" || ArchiveEngine::isInstallShield(archive)) {
        engine.run(engine.tool("unshieldv3"),
                   listing ? std::vector<std::string>{"list", "-v", archive.string()}
                           : std::vector<std::string>{"extract", archive.string(), target.string()});
    } else if (ext == "cpt") {
        if (listing) {
            throw ArchiveFailure("Bei CPT ist in dieser Version nur Entpacken und Prüfen verfügbar.");
        }
        readCpt(engine, archive, target, request.password);
    } else if (ext == "aar") {
        // An "aar" file beginning with "PK" is read as a ZIP by sevenRead. Any other "aar" file
        // goes to the system aa tool, which is given "list" or "extract".
        const std::vector<std::uint8_t> magic = ArchiveEngine::readPrefix(archive, 2);
        if (magic.size() == 2 && magic[0] == 'P' && magic[1] == 'K') {
            engine.sevenRead(request, archive, target); // a ZIP-based Android archive
        } else if (listing) {
            engine.run(engine.systemTool(SystemTool::aa), {"list", "-i", archive.string()});
        } else {
            engine.run(engine.systemTool(SystemTool::aa),
                       {"extract", "-i", archive.string(), "-d", target.string()});
        }
    } else if (ext == "xip") {
        if (listing) {
            engine.run(engine.tool("7zz"), {"l", "--", archive.string()});
        } else {
            // The tool expands into its working folder.
            engine.run(engine.systemTool(SystemTool::xip), {"--expand", archive.string()}, inFolder(target));
        }
    } else if (isOneOf(ext, tarFamily)) {
        // refuseEncryptedZip runs only for test and unpack, and tarRead then gets an empty fourth
        // argument.
        if (!listing) {
            refuseEncryptedZip(engine, archive);
        }
        engine.tarRead(archive, action, target, "");
    } else if (isOneOf(ext, singleStreams)) {
        // scratch is the staging folder's scratch area when unpacking and the work folder
        // otherwise.
        engine.streamRead(request, archive, target, scratch);
    } else if (ext == "dmg") {
        if (listing) {
            engine.run(engine.tool("7zz"), {"l", "--", archive.string()});
        } else {
            copyDiskImage(engine, archive, target, temp);
        }
    } else {
        // Any extension not matched above, an empty one included, is read by sevenRead.
        engine.sevenRead(request, archive, target);
    }
}

} // namespace

// Returns the lowercase extension without its dot: "Backup.TAR" gives "tar", "a.R01" gives "r01",
// and a name without an extension gives "".
std::string archiveExtension(const std::filesystem::path& archive) {
    std::string ext = archive.extension().string();
    if (!ext.empty()) {
        ext.erase(0, 1);
    }
    std::ranges::transform(ext, ext.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// unpack, like any action not listed, maps to "x".
std::string readerCommandLetter(ArchiveAction action) {
    switch (action) {
    case ArchiveAction::list:
        return "l";
    case ArchiveAction::test:
        return "t";
    default:
        return "x";
    }
}

void ArchiveEngine::read(const ArchiveRequest& request) {
    // Tools run in other working folders (xip), so the archive must not be relative.
    const std::filesystem::path archive = std::filesystem::absolute(request.files.front());
    requireRegularFile(archive);
    const std::string ext = archiveExtension(archive);
    // The work folder is made for every action. It is handed to readChosen as temp and, except
    // when unpacking, also as scratch.
    const WorkFolder temp(temporaryDirectory());

    std::filesystem::path target;
    if (request.action == ArchiveAction::unpack) {
        if (!request.destination) {
            throw ArchiveFailure("Zielordner fehlt.");
        }
        target = std::filesystem::absolute(*request.destination);
    } else {
        target = temp / "Test";
    }
    // Listing creates no folder. test creates the "Test" folder, and unpack creates the
    // destination together with any missing parents.
    if (request.action != ArchiveAction::list) {
        std::filesystem::create_directories(target);
    }

    if (request.action == ArchiveAction::unpack) {
        // The tools write into a private folder on the target's file system;
        // only a complete result is moved in, so a failed or cancelled run
        // leaves nothing behind, and nothing there is replaced or followed.
        const StagingFolder staging(target);
        // The tools write only to staging.output(). moveIntoTarget is reached only when readChosen
        // returns without throwing, and each item it reports as kept is emitted as a line
        // beginning with keptItemPrefix.
        readChosen(*this, request, archive, ext, staging.output(), temp.path(), staging.scratch());
        staging.moveIntoTarget(
            [this](std::string_view kept) { emit(std::string(keptItemPrefix) + std::string(kept) + "\n"); });
    } else {
        readChosen(*this, request, archive, ext, target, temp.path(), temp.path());
    }

    if (request.action == ArchiveAction::test) {
        // This message is emitted only after the test run has returned without throwing.
        emit("Archiv vollständig gelesen. Prüfsummen wurden geprüft, soweit das Format sie enthält.\n");
    }
}

} // namespace loomia
