// unshieldv3: lists and extracts InstallShield 3 archives.
//   unshieldv3 list [-v] ARCHIVE      one line per file: path, or with -v
//                                     "path  size  YYYY-MM-DD HH:MM:SS"
//   unshieldv3 extract ARCHIVE TARGET every file below TARGET
// Exit status 0 on success, 1 with a message on standard error otherwise,
// 2 for a wrong command line.
#include "tools/toolsupport/DescriptorIo.h"
#include "tools/toolsupport/SafeTarget.h"
#include "tools/toolsupport/ToolError.h"
#include "tools/unshieldv3/DclExplode.h"
#include "tools/unshieldv3/Is3Archive.h"
#include "tools/unshieldv3/MappedFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace loomia::tools {
namespace {

constexpr const char* usage = "usage: unshieldv3 list [-v] ARCHIVE\n"
                              "       unshieldv3 extract ARCHIVE TARGET\n";

int list(const std::string& archivePath, bool verbose) {
    const MappedFile archive(archivePath);
    // Everything is read before anything is printed, so a damaged archive
    // yields a message and no half listing.
    std::string out;
    for (const Is3Member& member : readIs3Members(archive.bytes())) {
        out += member.path;
        if (verbose) {
            out += "  " + std::to_string(member.size) + "  " + member.modified.text();
        }
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

void extractOne(const SafeTarget& target, const Is3Member& member, std::span<const std::uint8_t> archive) {
    if (member.split) {
        throw ToolError(member.path +
                        " continues in another volume; multi-volume archives are not supported");
    }
    const loomia::FileDescriptor file = target.createFile(*member.pieces, 0666);
    try {
        if (member.stored) {
            if (member.compressedSize != member.size) {
                throw ToolError("damaged archive: stored data of " + member.path + " has the wrong size");
            }
            writeAll(file.get(), member.data(archive), "cannot write " + member.path);
        } else if (member.size > 0 || member.compressedSize > 0) {
            explodeTo(member.data(archive), file.get(), member.size, member.path);
        }
    } catch (...) {
        target.removeFile(*member.pieces);
        throw;
    }
    if (const auto moment = member.modified.moment()) {
        const timespec times[2] = {{*moment, 0}, {*moment, 0}};
        ::futimens(file.get(), times);
    }
}

int extract(const std::string& archivePath, const std::string& targetPath) {
    const MappedFile archive(archivePath);
    // The whole table of contents is checked before the first file is written.
    const std::vector<Is3Member> members = readIs3Members(archive.bytes());
    for (const Is3Member& member : members) {
        if (!member.pieces) {
            throw ToolError("unsafe path in the archive, nothing extracted: " + member.path);
        }
    }
    const SafeTarget target(targetPath);
    for (const Is3Member& member : members) {
        extractOne(target, member, archive.bytes());
        std::printf("%s\n", member.path.c_str());
    }
    return 0;
}

int run(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "list") {
            return list(args[1], false);
        }
        if (args.size() == 3 && args[0] == "list" && args[1] == "-v") {
            return list(args[2], true);
        }
        if (args.size() == 3 && args[0] == "extract") {
            return extract(args[1], args[2]);
        }
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "unshieldv3: %s\n", error.what());
        return 1;
    }
    std::fputs(usage, stderr);
    return 2;
}

} // namespace
} // namespace loomia::tools

int main(int argc, char** argv) {
    return loomia::tools::run(argc, argv);
}
