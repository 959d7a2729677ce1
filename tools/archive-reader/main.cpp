// archive-reader: reads RAR archives with unrar's command line (the form the
// engine uses), driving Debian's unar and lsar.  Per entry it prints
// "Extracting  <name>" (or "Testing     <name>") and a percentage by entry
// count; the exit status is the tool's.

#include "tools/archive-reader/UnrarCommand.h"
#include "tools/xad/EntryLines.h"
#include "tools/xad/LsarList.h"
#include "tools/xad/RarVolumes.h"
#include "tools/xad/XadProcess.h"

#include <cstdio>
#include <iostream>

namespace loomia {
namespace {

// unrar's exit codes.
constexpr int fatalError = 2;
constexpr int usageError = 7; // a wrong command line

void printLine(std::string_view line) {
    std::cout << line << '\n' << std::flush;
}

// The tools name the file they read; where that is a link made for them,
// the log shows the archive's own name instead.
std::string shownWithArchiveName(std::string_view line, const std::filesystem::path& source,
                                 const std::filesystem::path& archive) {
    std::string text(line);
    if (source != archive) {
        for (auto at = text.find(source.string()); at != std::string::npos;
             at = text.find(source.string(), at)) {
            text.replace(at, source.string().size(), archive.string());
            at += archive.string().size();
        }
    }
    return text;
}

// t and x over the archive read from `source`.
int readEntries(const UnrarCommand& command, const std::filesystem::path& source,
                const std::optional<std::string>& password) {
    const xad::LsarListResult listed = xad::listArchive(source, [&] { return password; });
    if (!listed.listing) {
        if (listed.wrongPassword) {
            printLine("The specified password is incorrect.");
        } else {
            std::cout << listed.output << std::flush;
        }
        return listed.status;
    }
    const xad::XadListing& listing = *listed.listing;
    // The terminal route is needed only where something is encrypted.
    const std::optional<std::string> answer = listing.anyEncrypted() ? password : std::nullopt;

    const bool extract = command.command == 'x';
    std::vector<std::string> arguments;
    if (extract) {
        // -s: an existing file is skipped, never overwritten; -D: no extra
        // containing folder; -nr: archives inside stay as they are.
        arguments = {"-o", command.target.string(), "-D", "-nr", "-s", xad::pathArgument(source)};
    } else {
        arguments = {"-t", xad::pathArgument(source)};
    }
    xad::EntryLines entries(listing, extract ? xad::EntryLines::Tool::unar : xad::EntryLines::Tool::lsarTest);
    const std::size_t total = listing.entries.size();
    std::size_t done = 0;
    // Each entry is named once, as soon as the tool begins on it.
    std::size_t named = total;
    auto name = [&](std::size_t index) {
        if (named != index) {
            printLine((extract ? "Extracting  " : "Testing     ") + listing.entries[index].name);
            named = index;
        }
    };
    return xad::runXad(
        extract ? LOOMIA_UNAR : LOOMIA_LSAR, arguments, answer,
        [&](std::string_view line) {
            const auto outcome = entries.read(line);
            if (!outcome) {
                printLine(shownWithArchiveName(line, source, command.archive));
                return;
            }
            name(outcome->index);
            if (!outcome->ok) {
                printLine(listing.entries[outcome->index].name + ": " + outcome->failure);
            }
            ++done;
            printLine(std::to_string(done * 100 / total) + "%");
        },
        [&](std::string_view partial) {
            if (const auto index = entries.starting(partial)) {
                name(*index);
            }
        });
}

int run(int argc, char** argv) {
    const std::optional<UnrarCommand> command =
        parseUnrarCommand(std::vector<std::string>(argv + 1, argv + argc));
    if (!command) {
        std::cerr
            << "Usage: archive-reader x|t|l -cfg- -@ -y -p<password>|-p-|-p [-o-] -- ARCHIVE [TARGET/]\n";
        return usageError;
    }
    xad::forwardTerminationSignals();

    std::optional<std::string> password;
    if (command->passwordMode == UnrarCommand::Password::given) {
        password = command->password;
    } else if (command->passwordMode == UnrarCommand::Password::fromInput) {
        password = xad::readPasswordLine();
    }

    try {
        const xad::VolumeLinks volumes(command->archive);
        if (command->command == 'l') {
            return xad::runXad(LOOMIA_LSAR, {"-l", xad::pathArgument(volumes.path())}, password, printLine);
        }
        return readEntries(*command, volumes.path(), password);
    } catch (const std::exception& error) {
        std::cerr << "archive-reader: " << error.what() << '\n';
        return fatalError;
    }
}

} // namespace
} // namespace loomia

int main(int argc, char** argv) {
    return loomia::run(argc, argv);
}
