// aa: our stand-in for Apple's archive tool, for Apple Archive (.aar) files.
//   aa archive -d FOLDER -o FILE [-a lzma|zlib|raw] [-b SIZE[k|m]] [-v]
//   aa extract -i FILE -d FOLDER [-v]
//   aa list -i FILE [-list-format text|json] [-v]
// Archives are written in the block container with LZMA blocks unless -a
// says otherwise: Apple's default, LZFSE, has no library on Debian.
// Exit status 0 on success, 1 with a message on standard error otherwise,
// 2 for a wrong command line.
#include "tools/aa/AaCommands.h"
#include "tools/toolsupport/ToolError.h"

#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace loomia::tools {
namespace {

constexpr const char* usage = "usage: aa archive -d FOLDER -o FILE [-a lzma|zlib|raw] [-b SIZE] [-v]\n"
                              "       aa extract -i FILE -d FOLDER [-v]\n"
                              "       aa list -i FILE [-list-format text|json] [-v]\n";

struct Options {
    std::string command;
    std::map<std::string, std::string> values;
    bool verbose = false;

    std::optional<std::string> value(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }
    std::string required(const std::string& name) const {
        if (auto found = value(name)) {
            return *found;
        }
        throw UsageError(command + " needs " + name);
    }
};

Options parse(const std::vector<std::string>& args) {
    static const std::set<std::string> withValue = {"-d", "-o", "-i", "-a", "-b", "-list-format"};
    if (args.empty()) {
        throw UsageError("no command");
    }
    Options options{.command = args[0], .values = {}, .verbose = false};
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "-v") {
            options.verbose = true;
        } else if (withValue.contains(args[i]) && i + 1 < args.size()) {
            options.values[args[i]] = args[i + 1];
            ++i;
        } else {
            throw UsageError("unknown or incomplete option " + args[i]);
        }
    }
    return options;
}

AaCompression compressionNamed(const std::string& name) {
    if (name == "lzma") {
        return AaCompression::lzma;
    }
    if (name == "zlib") {
        return AaCompression::zlib;
    }
    if (name == "raw") {
        return AaCompression::none;
    }
    if (name == "lzfse" || name == "lz4" || name == "lzbitmap") {
        throw ToolError("compression " + name + " is not available on this system; use lzma, zlib or raw");
    }
    throw UsageError("unknown compression " + name);
}

std::size_t blockSizeFrom(const std::string& text) {
    std::size_t used = 0;
    unsigned long long number = 0;
    try {
        number = std::stoull(text, &used);
    } catch (const std::exception&) {
        throw UsageError("bad block size " + text);
    }
    const std::string unit = text.substr(used);
    const unsigned long long factor = unit.empty() ? 1 : unit == "k" ? 1024 : unit == "m" ? 1024 * 1024 : 0;
    const unsigned long long size = number * factor;
    if (factor == 0 || size < 4096 || size > (64ull << 20)) {
        throw UsageError("block size must lie between 4k and 64m: " + text);
    }
    return static_cast<std::size_t>(size);
}

int run(const Options& options) {
    if (options.command == "archive") {
        const AaCompression compression = compressionNamed(options.value("-a").value_or("lzma"));
        const std::size_t blockSize =
            options.value("-b") ? blockSizeFrom(*options.value("-b")) : defaultAaBlockSize;
        packFolder(options.required("-d"), options.required("-o"), compression, blockSize, options.verbose);
        return 0;
    }
    if (options.command == "extract") {
        extractArchive(options.required("-i"), options.required("-d"), options.verbose);
        return 0;
    }
    if (options.command == "list") {
        const std::string format = options.value("-list-format").value_or("text");
        if (format != "text" && format != "json") {
            throw UsageError("unknown list format " + format);
        }
        // Printed only once the whole archive was read: a damaged archive
        // gives a message, never a listing that looks complete.
        const std::string listing = listArchive(options.required("-i"), format == "json");
        std::fwrite(listing.data(), 1, listing.size(), stdout);
        return 0;
    }
    throw UsageError("unknown command " + options.command);
}

} // namespace
} // namespace loomia::tools

int main(int argc, char** argv) {
    using namespace loomia::tools;
    try {
        return run(parse(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "aa: %s\n%s", error.what(), usage);
        return 2;
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "aa: %s\n", error.what());
        return 1;
    }
}
