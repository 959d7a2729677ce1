#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/files/SpecialFiles.h"
#include "engine/formats/tar/HardLinksToLinks.h"
#include "engine/formats/tar/SpecialFileRefusals.h"
#include "engine/formats/tar/TarEntryCount.h"
#include "engine/formats/tar/TarNameListing.h"
#include "engine/process/OutputFilter.h"
#include "engine/process/PasswordLine.h"
#include "engine/process/RunOptionsFor.h"
#include "engine/text/PathExtension.h"

#include <string_view>

namespace loomia {

namespace {

// What the system TAR (bsdtar) prints, and how it is run.
//
// Its listing goes to standard error ("-O" with "-t"), where its messages
// go too: both unbuffered and in order, so a message never lands inside a
// name.  A message starts with the program's name and ": "; a listed name
// never holds a line end (it is escaped).
//
// A damaged header makes it say so, skip ahead and exit with 0 all the same.
class SystemTar {
public:
    explicit SystemTar(std::filesystem::path program)
        : program_(std::move(program)), messagePrefix_(program_.filename().string() + ": ") {}

    const std::filesystem::path& program() const { return program_; }
    // How its messages begin.
    const std::string& messagePrefix() const { return messagePrefix_; }

    RunOptions options(RunOptions options, const std::string& password) const {
        options.failingLines = {messagePrefix_ + "Damaged tar archive", messagePrefix_ + "Retrying..."};
        if (!password.empty()) {
            // It asks on its terminal for a ZIP's password and reads up to
            // the first line feed or carriage return.
            requireOneLine(password, "\r\n");
            options.terminalAnswer = RunOptions::TerminalAnswer{"Enter passphrase:", password};
        }
        return options;
    }

    // The command line of an extraction of `archive` ("-": standard input)
    // into target.  Whoever runs it, nothing but names, contents, times and
    // plain permissions is restored: no owners, set-user-ID bits, file
    // flags (an immutable file could not be removed again), extended
    // attributes or access lists.
    static std::vector<std::string> extraction(const std::string& archive,
                                               const std::filesystem::path& target) {
        return {"-xvkf",         archive,           "-C",
                target.string(), "--no-same-owner", "--no-same-permissions",
                "--no-fflags",   "--no-xattrs",     "--no-acls"};
    }

    // The arguments that choose one entry: its name as a pattern that
    // matches only itself (wildcard characters escaped) and, for a file,
    // "-q" to stop at the first match instead of reading on to the end.
    static std::vector<std::string> selecting(const EntrySelection& only) {
        std::string pattern;
        for (const char c : only.path) {
            if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
                pattern += '\\';
            }
            pattern += c;
        }
        if (only.folder) {
            return {"--", pattern};
        }
        return {"-q", "--", pattern};
    }

    // The number of names listed, without the tool's messages.
    std::size_t count(std::string_view listing) const {
        std::size_t names = 0;
        std::size_t start = 0;
        while (start < listing.size()) {
            std::size_t end = listing.find('\n', start);
            if (end == std::string_view::npos) {
                end = listing.size();
            }
            const std::string_view line = listing.substr(start, end - start);
            if (!line.empty() && !line.starts_with(messagePrefix_)) {
                ++names;
            }
            start = end + 1;
        }
        return names;
    }

private:
    const std::filesystem::path program_;
    const std::string messagePrefix_;
};

// Where the tools cannot be confined: lists the archive verbosely (run by
// `arguments` and `options`) and refuses it when one of its hard links points
// at one of its symbolic links.  Returns the number of entries listed.
std::size_t refuseHardLinksToLinks(ArchiveEngine& engine, const SystemTar& tar,
                                   const std::vector<std::string>& arguments, RunOptions options) {
    HardLinksToLinks check(tar.messagePrefix());
    options.capture = true;
    options.captureInto = &check;
    engine.run(tar.program(), arguments, options);
    if (check.found()) {
        throw ArchiveFailure(std::string(hardLinkToLinkMessage) + "\n" + *check.found());
    }
    return check.entries();
}

} // namespace

void ArchiveEngine::tarRead(const std::filesystem::path& archive, ArchiveAction action,
                            const std::filesystem::path& target, const std::string& password,
                            std::optional<int> entryCount, const std::optional<EntrySelection>& only) {
    const SystemTar tar(systemTool(SystemTool::tar));
    if (action == ArchiveAction::list) {
        // Read as it streams: each name becomes a row at once, and only the
        // listing's end is kept for the log, however long the names are.
        // An ISO image names its folders without the final "/": its listing
        // is the verbose one, which gives each entry's kind (and size).
        const bool image = lowerExtension(archive) == "iso";
        TarNameListing listing(
            tar.messagePrefix(),
            [this](TarListedEntry entry) {
                if (catalogEntry) {
                    catalogEntry(ArchiveEntry::stored(std::move(entry.name), entry.isDirectory, entry.size));
                }
            },
            image);
        RunOptions options = tar.options(captured(), password);
        options.captureInto = &listing;
        emit(run(tar.program(), {image ? "-tvOf" : "-tOf", archive.string()}, options));
        return;
    }
    // The verbose TAR prints one "x " line per entry; the number of entries
    // turns them into a fraction.  A TAR's own headers give it at little
    // cost; anything else is counted by the tool's listing.  One chosen
    // entry needs no count: nobody watches its progress.
    if (action == ArchiveAction::unpack && only) {
        entryCount = 0;
    }
    if (action == ArchiveAction::unpack && !confinesTools()) {
        const std::size_t listed = refuseHardLinksToLinks(*this, tar, {"-tvOf", archive.string()},
                                                          tar.options(captured(), password));
        if (!entryCount) {
            entryCount = static_cast<int>(listed);
        }
    }
    if (!entryCount) {
        entryCount = countTarEntries(archive, toolFolder());
    }
    if (!entryCount) {
        entryCount = static_cast<int>(
            tar.count(run(tar.program(), {"-tOf", archive.string()}, tar.options(captured(), password))));
    }
    if (action == ArchiveAction::test) {
        // Every entry is decoded and checked, but to the null device: a test
        // needs no space for the contents.
        run(tar.program(), {"-xvOf", archive.string()},
            tar.options(countingEntriesOutputDiscarded(*entryCount), password));
        return;
    }
    std::vector<std::string> arguments = SystemTar::extraction(archive.string(), target);
    if (only) {
        const std::vector<std::string> chosen = SystemTar::selecting(*only);
        arguments.insert(arguments.end(), chosen.begin(), chosen.end());
    }
    SpecialFileRefusals refusals(tar.messagePrefix());
    RunOptions options = tar.options(only ? RunOptions{} : countingEntries(*entryCount), password);
    options.outputFilter = &refusals;
    run(tar.program(), arguments, options);
}

void ArchiveEngine::tarReadFed(const RunOptions::Feeder& decoder, ArchiveAction action,
                               const std::filesystem::path& target) {
    // Nothing counts the entries ahead (that would take a decoding pass of
    // its own): the progress follows the decoder through its input instead.
    const SystemTar tar(systemTool(SystemTool::tar));
    RunOptions options = tar.options({}, "");
    options.feeder = decoder;
    if (action == ArchiveAction::test) {
        options.discardOutput = true;
        run(tar.program(), {"-xvOf", "-"}, options);
    } else {
        if (!confinesTools()) {
            RunOptions listing = tar.options({}, "");
            listing.feeder = decoder;
            refuseHardLinksToLinks(*this, tar, {"-tvOf", "-"}, std::move(listing));
        }
        SpecialFileRefusals refusals(tar.messagePrefix());
        options.entryNames = true;
        options.outputFilter = &refusals;
        run(tar.program(), tar.extraction("-", target), options);
    }
}

} // namespace loomia
