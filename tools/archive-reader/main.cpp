// archive-reader: reads RAR archives with unrar's command line (the form the
// engine uses), driving Debian's unar and lsar.  Per entry it prints
// "Extracting  <name>" (or "Testing     <name>") and a percentage by entry
// count; the exit status is the tool's.

#include "tools/archive-reader/UnrarCommand.h"
#include "tools/xad/EntryLines.h"
#include "tools/xad/LsarList.h"
#include "tools/xad/XadProcess.h"

#include <cstdio>
#include <iostream>

namespace {

using namespace loomia;

constexpr int usageError = 7; // unrar's code for a wrong command line

void printLine(std::string_view line) {
    std::cout << line << '\n' << std::flush;
}

int readEntries(const UnrarCommand& command, const std::optional<std::string>& password) {
    const xad::LsarListResult listed = xad::listArchive(command.archive, [&] { return password; });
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
        arguments = {"-o", command.target.string(), "-D", "-nr", "-s", xad::pathArgument(command.archive)};
    } else {
        arguments = {"-t", xad::pathArgument(command.archive)};
    }
    xad::EntryLines entries(listing, extract ? xad::EntryLines::Tool::unar : xad::EntryLines::Tool::lsarTest);
    const std::size_t total = listing.entries.size();
    std::size_t done = 0;
    return xad::runXad(extract ? LOOMIA_UNAR : LOOMIA_LSAR, arguments, answer, [&](std::string_view line) {
        const auto outcome = entries.read(line);
        if (!outcome) {
            printLine(line);
            return;
        }
        const std::string& name = listing.entries[outcome->index].name;
        printLine((extract ? "Extracting  " : "Testing     ") + name);
        if (!outcome->ok) {
            printLine(name + ": " + outcome->failure);
        }
        ++done;
        printLine(std::to_string(done * 100 / total) + "%");
    });
}

} // namespace

int main(int argc, char** argv) {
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

    if (command->command == 'l') {
        return xad::runXad(LOOMIA_LSAR, {"-l", xad::pathArgument(command->archive)}, password, printLine);
    }
    return readEntries(*command, password);
}
