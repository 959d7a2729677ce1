#include "engine/ArchiveEngine.h"
#include "engine/formats/tar/TarEntryCount.h"
#include "engine/process/PasswordLine.h"
#include "engine/process/RunOptionsFor.h"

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

    // The listed names, unescaped, without the tool's messages.
    std::vector<std::string> names(std::string_view listing) const {
        std::vector<std::string> names;
        std::size_t start = 0;
        while (start < listing.size()) {
            std::size_t end = listing.find('\n', start);
            if (end == std::string_view::npos) {
                end = listing.size();
            }
            const std::string_view line = listing.substr(start, end - start);
            if (!line.empty() && !line.starts_with(messagePrefix_)) {
                names.push_back(unescape(line));
            }
            start = end + 1;
        }
        return names;
    }

private:
    // Undoes the listing's escapes: "\\" for a backslash, "\n" and the like
    // for control characters, three octal digits for any other byte it does
    // not print as it is.
    static std::string unescape(std::string_view text) {
        std::string name;
        name.reserve(text.size());
        const auto octal = [](char c) { return c >= '0' && c <= '7'; };
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\\' || i + 1 == text.size()) {
                name += text[i];
                continue;
            }
            const char next = text[i + 1];
            if (i + 3 < text.size() && octal(next) && octal(text[i + 2]) && octal(text[i + 3])) {
                name +=
                    static_cast<char>(((next - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
                i += 3;
                continue;
            }
            constexpr std::string_view letters = "abfnrtv\\";
            constexpr std::string_view bytes = "\a\b\f\n\r\t\v\\";
            if (const std::size_t at = letters.find(next); at != std::string_view::npos) {
                name += bytes[at];
                ++i;
            } else {
                name += '\\';
            }
        }
        return name;
    }

    const std::filesystem::path program_;
    const std::string messagePrefix_;
};

} // namespace

void ArchiveEngine::tarRead(const std::filesystem::path& archive, ArchiveAction action,
                            const std::filesystem::path& target, const std::string& password,
                            std::optional<int> entryCount, const std::optional<EntrySelection>& only) {
    const SystemTar tar(systemTool(SystemTool::tar));
    const auto listNames = [&] {
        const std::string listing =
            run(tar.program(), {"-tOf", archive.string()}, tar.options(captured(), password));
        return std::pair{listing, tar.names(listing)};
    };
    if (action == ArchiveAction::list) {
        const auto [listing, names] = listNames();
        emit(listing);
        if (catalogEntry) {
            for (const std::string& name : names) {
                catalogEntry(ArchiveEntry::stored(name, name.ends_with('/'), std::nullopt));
            }
        }
        return;
    }
    // The verbose TAR prints one "x " line per entry; the number of entries
    // turns them into a fraction.  A TAR's own headers give it at little
    // cost; anything else is counted by the tool's listing.  One chosen
    // entry needs no count: nobody watches its progress.
    if (action == ArchiveAction::unpack && only) {
        entryCount = 0;
    }
    if (!entryCount) {
        entryCount = countTarEntries(archive);
    }
    if (!entryCount) {
        entryCount = static_cast<int>(listNames().second.size());
    }
    if (action == ArchiveAction::test) {
        // Every entry is decoded and checked, but to the null device: a test
        // needs no space for the contents.
        run(tar.program(), {"-xvOf", archive.string()},
            tar.options(countingEntriesOutputDiscarded(*entryCount), password));
        return;
    }
    // Whoever runs the extraction, nothing but names, contents, times and
    // plain permissions is restored: no owners, set-user-ID bits, file
    // flags (an immutable file could not be removed again), extended
    // attributes or access lists.
    std::vector<std::string> arguments{"-xvkf", archive.string(), "-C", target.string()};
    arguments.insert(arguments.end(),
                     {"--no-same-owner", "--no-same-permissions", "--no-fflags", "--no-xattrs", "--no-acls"});
    if (only) {
        const std::vector<std::string> chosen = SystemTar::selecting(*only);
        arguments.insert(arguments.end(), chosen.begin(), chosen.end());
    }
    run(tar.program(), arguments, tar.options(only ? RunOptions{} : countingEntries(*entryCount), password));
}

void ArchiveEngine::tarTestFed(const RunOptions::Feeder& decoder) {
    // Nothing counts the entries ahead (that would take a decoding pass of
    // its own): the progress follows the decoder through its input instead.
    const SystemTar tar(systemTool(SystemTool::tar));
    RunOptions options = tar.options({}, "");
    options.discardOutput = true;
    options.feeder = decoder;
    run(tar.program(), {"-xvOf", "-"}, options);
}

} // namespace loomia
