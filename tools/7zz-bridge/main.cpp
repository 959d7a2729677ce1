// Tools/shared/7zz.  Debian's 7zz has no RAR codec, so the listing, the
// password probes, tests and extractions the engine asks of 7zz are answered
// here for RAR archives (recognised by their signature), with 7-Zip-shaped
// output and exit codes, from lsar and unar.  Every other archive and every
// other command line goes to the real 7zz untouched.

#include "tools/7zz-bridge/JoinedPieces.h"
#include "tools/7zz-bridge/SevenCommand.h"
#include "tools/7zz-bridge/SevenOutput.h"
#include "tools/xad/EntryLines.h"
#include "tools/xad/LsarList.h"
#include "tools/xad/RarSignature.h"
#include "tools/xad/RarVolumes.h"
#include "tools/xad/XadProcess.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace loomia {
namespace {

// 7-Zip's exit codes.
constexpr int fatalError = 2;
constexpr int userBreak = 255;

[[noreturn]] void handOver(char** argv) {
    ::execv(LOOMIA_REAL_7ZZ, argv);
    std::cerr << "7zz: cannot run " << LOOMIA_REAL_7ZZ << ": " << std::strerror(errno) << '\n';
    std::exit(fatalError);
}

// Standard input ended where 7zz would have read a password.
struct NoPasswordGiven {};

// The password as 7zz finds it: the -p value, or else one line of standard
// input, asked for only once something needs it (7zz asks the same way, and
// the engine feeds passwords through that pipe to keep them off command lines).
class Password {
public:
    explicit Password(std::optional<std::string> given) : value_(std::move(given)) {}
    // Throws NoPasswordGiven.
    const std::string& get() {
        if (!value_) {
            std::cout << "\nEnter password (will not be echoed):\n" << std::flush;
            value_ = xad::readPasswordLine();
            if (!value_) {
                throw NoPasswordGiven{};
            }
        }
        return *value_;
    }

private:
    std::optional<std::string> value_;
};

void archiveError(const SevenCommand& command, std::string_view reason) {
    std::cout << std::flush;
    std::cerr << "ERROR: " << command.archive.string() << " : " << reason << "\n" << std::flush;
}

int list(const SevenCommand& command, const xad::XadListing& listing) {
    if (command.technical) {
        if (!command.bare) {
            // The archive's own record between "--" and "----------", as 7zz
            // prints it: readers tell it from the entries' records that way.
            std::cout << "\nListing archive: " << command.archive.string()
                      << "\n\n--\nPath = " << command.archive.string()
                      << "\nType = " << sevenType(listing.formatName) << "\n\n----------\n";
        }
        for (const xad::XadEntry& entry : listing.entries) {
            std::cout << technicalRecord(entry);
        }
    } else {
        if (!command.bare) {
            std::cout << tableHead();
        }
        for (const xad::XadEntry& entry : listing.entries) {
            std::cout << tableRow(entry);
        }
        if (!command.bare) {
            std::cout << tableFoot(listing);
        }
    }
    std::cout << std::flush;
    return 0;
}

// t and x: lsar -t or unar over the whole archive (read from `source`),
// reported the 7-Zip way.
int readEntries(const SevenCommand& command, const std::filesystem::path& source,
                const xad::XadListing& listing, Password& password) {
    const bool extract = command.command == 'x';
    std::cout << '\n'
              << (extract ? "Extracting archive: " : "Testing archive: ") << command.archive.string()
              << "\n--\nPath = " << command.archive.string() << "\nType = " << sevenType(listing.formatName)
              << "\n\n"
              << std::flush;

    std::optional<std::string> answer;
    if (listing.anyEncrypted()) {
        answer = password.get();
    }
    std::vector<std::string> arguments;
    if (extract) {
        arguments = {"-o", command.output.string(), "-D", "-nr", "-s", xad::pathArgument(source)};
    } else {
        arguments = {"-t", xad::pathArgument(source)};
    }
    xad::EntryLines lines(listing, extract ? xad::EntryLines::Tool::unar : xad::EntryLines::Tool::lsarTest);
    std::size_t done = 0;
    std::vector<std::string> failures;
    std::string otherOutput;
    // With -bb1 each entry is named once, as soon as the tool begins on it.
    std::size_t named = listing.entries.size();
    auto name = [&](std::size_t index) {
        if (command.entryLines && named != index) {
            std::cout << (extract ? "- " : "T ") << listing.entries[index].name << '\n' << std::flush;
        }
        named = index;
    };
    const int status = xad::runXad(
        extract ? LOOMIA_UNAR : LOOMIA_LSAR, arguments, answer,
        [&](std::string_view line) {
            const auto outcome = lines.read(line);
            if (!outcome) {
                otherOutput.append(line).append("\n");
                return;
            }
            name(outcome->index);
            ++done;
            if (command.percentages) {
                std::cout << done * 100 / listing.entries.size() << "%\n" << std::flush;
            }
            if (!outcome->ok) {
                failures.push_back("ERROR: " + sevenFailure(outcome->failure) + " : " +
                                   listing.entries[outcome->index].name);
            }
        },
        [&](std::string_view partial) {
            if (const auto index = lines.starting(partial)) {
                name(*index);
            }
        });

    if (status == 0 && failures.empty()) {
        const ListingTotals totals = totalsOf(listing);
        std::cout << "Everything is Ok\n\n";
        if (totals.folders > 0) {
            std::cout << "Folders: " << totals.folders << '\n';
        }
        std::cout << "Files: " << totals.files << "\nSize:       " << totals.size
                  << "\nCompressed: " << totals.packed << '\n'
                  << std::flush;
        return 0;
    }
    std::cout << std::flush;
    for (const std::string& failure : failures) {
        std::cerr << failure << '\n';
    }
    if (failures.empty()) {
        std::cerr << "ERROR: " << command.archive.string() << '\n' << otherOutput;
    }
    std::cerr << std::flush;
    std::cout << "\nSub items Errors: " << std::max<std::size_t>(failures.size(), 1)
              << "\n\nArchives with Errors: 1\n"
              << std::flush;
    return fatalError;
}

int run(int argc, char** argv) {
    const std::optional<SevenCommand> command =
        parseSevenCommand(std::vector<std::string>(argv + 1, argv + argc));
    if (!command || !xad::startsWithRarSignature(command->archive)) {
        handOver(argv);
    }
    xad::forwardTerminationSignals();

    try {
        const JoinedPieces joined(command->archive);
        const xad::VolumeLinks source(joined.path());
        Password password(command->password);
        const xad::LsarListResult listed =
            xad::listArchive(source.path(), [&]() -> std::optional<std::string> { return password.get(); });
        if (listed.wrongPassword) {
            archiveError(*command, "Cannot open encrypted archive. Wrong password?");
            return fatalError;
        }
        if (!listed.listing) {
            archiveError(*command, "Cannot open the file as archive");
            std::cerr << listed.output << std::flush;
            return fatalError;
        }
        if (command->command == 'l') {
            return list(*command, *listed.listing);
        }
        return readEntries(*command, source.path(), *listed.listing, password);
    } catch (const NoPasswordGiven&) {
        std::cout << "\nBreak signaled\n" << std::flush;
        return userBreak;
    } catch (const std::exception& error) {
        archiveError(*command, error.what());
        return fatalError;
    }
}

} // namespace
} // namespace loomia

int main(int argc, char** argv) {
    return loomia::run(argc, argv);
}
