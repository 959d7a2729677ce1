#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/files/ExtractionTarget.h"
#include "engine/files/FileSystemFailure.h"
#include "engine/files/StagingFolder.h"
#include "engine/files/WorkFolder.h"
#include "engine/formats/ReadSteps.h"
#include "engine/formats/ReadingScope.h"
#include "engine/formats/diskimage/RockRidge.h"
#include "engine/process/PasswordLine.h"
#include "engine/process/RunOptionsFor.h"
#include "engine/process/RunningTool.h"
#include "engine/process/WriteWatch.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <ranges>
#include <string_view>
#include <vector>

namespace loomia {

namespace {

// What one read works with.  scratch is the folder for what a read needs
// on its way (a decoded stream, a disk image's volume): the read's work
// folder, or when unpacking the extraction's private folder, on the
// target's file system.  When unpacking, target and scratch are relative to
// the engine's tool folder, that private folder.
struct ReadCall {
    ArchiveEngine& engine;
    const ArchiveRequest& request;
    const std::filesystem::path& archive;
    const std::filesystem::path& target;
    const std::filesystem::path& scratch;

    bool listing() const { return request.action == ArchiveAction::list; }
};

void readRar(const ReadCall& call) {
    // "-p" without a value: the password comes as one line on standard input.
    const std::string& password = call.request.password;
    requireOneLine(password, "\n");
    std::vector<std::string> arguments{readerCommandLetter(call.request.action), "-cfg-", "-@", "-y",
                                       password.empty() ? "-p-" : "-p"};
    if (call.request.action == ArchiveAction::unpack) {
        arguments.insert(arguments.end(), {"-o-", "--", call.archive.string(), call.target.string() + "/"});
    } else {
        arguments.insert(arguments.end(), {"--", call.archive.string()});
    }
    call.engine.run(call.engine.tool("archive-reader"), arguments,
                    withInput(password.empty() ? "" : password + "\n"));
}

void readZipFamily(const ReadCall& call) {
    extractZipFamily(call.engine, call.archive, call.target, call.request.password, call.request.only);
}

void readWpress(const ReadCall& call) {
    call.engine.wpress(call.archive, call.request.action, call.target);
}

void readInstallShield(const ReadCall& call) {
    call.engine.run(call.engine.tool("unshieldv3"),
                    call.listing()
                        ? std::vector<std::string>{"list", "-v", call.archive.string()}
                        : std::vector<std::string>{"extract", call.archive.string(), call.target.string()});
}

// unar takes a password as an argument or, kept off the command line, as
// the answer to its question on a terminal.
void readCpt(const ReadCall& call) {
    if (call.listing()) {
        throw ArchiveFailure("Bei CPT ist in dieser Version nur Entpacken und Prüfen verfügbar.");
    }
    RunOptions options;
    if (!call.request.password.empty()) {
        requireOneLine(call.request.password, "\n");
        options.terminalAnswer =
            RunOptions::TerminalAnswer{"Password (will not be shown): ", call.request.password};
    }
    call.engine.run(call.engine.tool("unar"), {"-D", "-s", "-o", call.target.string(), call.archive.string()},
                    options);
}

void readSeven(const ReadCall& call) {
    call.engine.sevenRead(call.request, call.archive, call.target);
}

void readAppleArchive(const ReadCall& call) {
    if (call.listing()) {
        call.engine.run(call.engine.systemTool(SystemTool::aa), {"list", "-i", call.archive.string()});
    } else {
        call.engine.run(call.engine.systemTool(SystemTool::aa),
                        {"extract", "-i", call.archive.string(), "-d", call.target.string()});
    }
}

void readXip(const ReadCall& call) {
    if (call.listing()) {
        call.engine.run(call.engine.tool("7zz"), {"l", "--", call.archive.string()});
    } else {
        // The tool expands into its working folder.
        call.engine.run(call.engine.systemTool(SystemTool::xip), {"--expand", call.archive.string()},
                        inFolder(call.target));
    }
}

void readTar(const ReadCall& call) {
    if (!call.listing()) {
        refuseEncryptedZip(call.engine, call.archive);
    }
    call.engine.tarRead(call.archive, call.request.action, call.target, "", std::nullopt, call.request.only);
}

void readStream(const ReadCall& call) {
    call.engine.streamRead(call.request, call.archive, call.target, call.scratch);
}

void readDiskImage(const ReadCall& call) {
    if (call.listing()) {
        call.engine.run(call.engine.tool("7zz"), {"l", "--", call.archive.string()});
    } else {
        copyDiskImage(call.engine, call.archive, call.target, call.scratch);
    }
}

// What an archive's first bytes add to its extension.
enum class FirstBytes {
    ignored,         // the extension alone decides
    orInstallShield, // an InstallShield header takes the archive whatever its extension
    andZip,          // the extension counts only when the file starts with "PK" (a ZIP)
    andRockRidge,    // the extension counts only for an ISO 9660 image with Rock Ridge names
};

// One rule of the dispatch: the extensions it takes (space-separated, lower
// case; "#" stands for any digit, "*" for any extension or none), what the
// first bytes add, whether it holds for unpacking only, and the reader.
struct ReadRule {
    std::string_view extensions;
    FirstBytes firstBytes;
    bool unpackOnly;
    void (*read)(const ReadCall&);
};

// The rules in the order they are tried; the first that takes the archive
// reads it.
// clang-format off
constexpr std::array readRules{
    //       extensions                      first bytes                  unpack only  reader
    ReadRule{"rar r##",                      FirstBytes::ignored,         false,       readRar},
    ReadRule{zipFamilyExtensions,            FirstBytes::ignored,         true,        readZipFamily},
    ReadRule{"wpress",                       FirstBytes::ignored,         false,       readWpress},
    ReadRule{"is3",                          FirstBytes::orInstallShield, false,       readInstallShield},
    ReadRule{"cpt",                          FirstBytes::ignored,         false,       readCpt},
    ReadRule{"aar",                          FirstBytes::andZip,          false,       readSeven},
    ReadRule{"aar",                          FirstBytes::ignored,         false,       readAppleArchive},
    ReadRule{"xip",                          FirstBytes::ignored,         false,       readXip},
    ReadRule{"tar pax cpio cpgz spk",        FirstBytes::ignored,         false,       readTar},
    ReadRule{"gz gzip bz2 bzip2 bz xz lzma lz lzip br brotli zst zstd lrz lrzip "
             "tgz tbz tbz2 txz tlz tzst",    FirstBytes::ignored,         false,       readStream},
    ReadRule{"dmg",                          FirstBytes::ignored,         false,       readDiskImage},
    // The system TAR reads Rock Ridge (exact names, modes, links); 7-Zip
    // would read the image's Joliet names instead.
    ReadRule{"iso",                          FirstBytes::andRockRidge,    false,       readTar},
    ReadRule{"*",                            FirstBytes::ignored,         false,       readSeven},
};
// clang-format on

// Whether ext matches one of the space-separated patterns.
bool matchesExtension(std::string_view patterns, const std::string& ext) {
    const auto matches = [&ext](std::string_view pattern) {
        if (pattern == "*") {
            return true;
        }
        return pattern.size() == ext.size() && std::ranges::equal(pattern, ext, [](char wanted, char c) {
                   return wanted == '#' ? std::isdigit(static_cast<unsigned char>(c)) != 0 : wanted == c;
               });
    };
    while (!patterns.empty()) {
        const std::size_t space = patterns.find(' ');
        if (matches(patterns.substr(0, space))) {
            return true;
        }
        patterns.remove_prefix(space == std::string_view::npos ? patterns.size() : space + 1);
    }
    return false;
}

// A ZIP-based file under another name: its first bytes are "PK".
bool startsWithZip(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> magic = ArchiveEngine::readPrefix(file, 2);
    return magic.size() == 2 && magic[0] == 'P' && magic[1] == 'K';
}

bool takes(const ReadRule& rule, const ReadCall& call, const std::string& ext) {
    if (rule.unpackOnly && call.request.action != ArchiveAction::unpack) {
        return false;
    }
    const bool named = matchesExtension(rule.extensions, ext);
    switch (rule.firstBytes) {
    case FirstBytes::orInstallShield:
        return named || ArchiveEngine::isInstallShield(call.archive);
    case FirstBytes::andZip:
        return named && startsWithZip(call.archive);
    case FirstBytes::andRockRidge:
        return named && hasRockRidge(call.archive);
    case FirstBytes::ignored:
        break;
    }
    return named;
}

// Runs an extraction's reading; a file-system error about a path inside its
// private folder (relative, see ReadCall) leaves naming that place in the
// target instead: the private folder is no place the user knows.
template <typename Work> void showingTarget(const std::filesystem::path& target, Work&& work) {
    try {
        work();
    } catch (const std::filesystem::filesystem_error& error) {
        if (!error.path1().is_relative()) {
            throw;
        }
        std::filesystem::path shown = target;
        auto part = error.path1().begin();
        if (part != error.path1().end() && *part == StagingFolder::outputName) {
            for (++part; part != error.path1().end(); ++part) {
                shown /= *part;
            }
        }
        throw std::filesystem::filesystem_error(error.what(), shown, error.code());
    }
}

void readChosen(const ReadCall& call, const std::string& ext) {
    for (const ReadRule& rule : readRules) {
        if (takes(rule, call, ext)) {
            rule.read(call);
            return;
        }
    }
}

} // namespace

std::string archiveExtension(const std::filesystem::path& archive) {
    std::string ext = archive.extension().string();
    if (!ext.empty()) {
        ext.erase(0, 1);
    }
    std::ranges::transform(ext, ext.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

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
    // Tools run in other working folders, so the archive must not be relative.
    const std::filesystem::path archive = std::filesystem::absolute(request.files.front());
    requireRegularFile(archive);
    const std::string ext = archiveExtension(archive);

    if (request.action == ArchiveAction::unpack) {
        if (!request.destination) {
            throw ArchiveFailure("Zielordner fehlt.");
        }
        unpackInto(request, archive, ext);
        return;
    }
    // Listing and testing keep nothing: the tools work in a fresh work
    // folder of their own (a test extracts into its "Test").
    const ReadingScope reading(*this);
    const std::filesystem::path target = reading.temp() / "Test";
    if (request.action == ArchiveAction::test) {
        makeWorkSubfolder(target);
    }
    readChosen({*this, request, archive, target, reading.temp().path()}, ext);
    if (request.action == ArchiveAction::test) {
        emit("Archiv vollständig gelesen. Prüfsummen wurden geprüft, soweit das Format sie enthält.\n");
    }
}

void ArchiveEngine::unpackInto(const ArchiveRequest& request, const std::filesystem::path& archive,
                               const std::string& ext) {
    // The target is opened once; everything after goes through that
    // descriptor.  The tools write into a private folder on its file
    // system, where their scratch files go too; only a complete result is
    // moved in, so a failed or cancelled run leaves nothing behind, and
    // nothing there is replaced or followed.
    ExtractionTarget target(*request.destination);
    const std::filesystem::path& shown = target.path();
    // Removed (or moved) while the tools ran: nothing may be reported as
    // extracted that is not there, whatever the tools said meanwhile.
    const auto requireInPlace = [&](const StagingFolder& staging) {
        if (!target.inPlace() || !staging.present()) {
            throw ArchiveFailure(std::string(destinationGoneMessage) + "\n" + shown.string());
        }
    };
    showingTarget(shown, [&] {
        const StagingFolder staging(target.folder(), shown, target.made());
        // What the tools write must leave the disk usable, and must stay.
        WriteWatch watch(staging.folder(), staging.output(), [this] { stopTools(); });
        try {
            ToolWorkspace workspace = toolWorkspaceIn(staging.folder(), staging.path(), shown, true);
            workspace.watch = &watch;
            const ToolScope inStaging(*this, std::move(workspace));
            readChosen({*this, request, archive, std::filesystem::path(StagingFolder::outputName),
                        std::filesystem::path()},
                       ext);
            // Changes no names: still under the watch, up to the move.
            staging.settle();
            requireUnharmed(watch.finish(), toolWorkspace());
        } catch (...) {
            if (!isCancelled()) {
                requireInPlace(staging);
            }
            throw;
        }
        requireInPlace(staging);
        try {
            staging.moveIntoTarget([this](std::string_view kept) {
                emit(std::string(keptItemPrefix) + std::string(kept) + "\n");
            });
        } catch (const std::filesystem::filesystem_error&) {
            requireInPlace(staging);
            throw;
        }
        requireInPlace(staging);
    });
    target.keep();
}

} // namespace loomia
