#include "engine/ArchiveEngine.h"
#include "engine/formats/ReadSteps.h"
#include "engine/formats/sevenzip/SevenLinks.h"
#include "engine/formats/sevenzip/SevenZipPassword.h"
#include "engine/process/FileDescriptor.h"
#include "engine/process/RunOptionsFor.h"
#include "engine/process/WriteWatch.h"

#include <fcntl.h>

namespace loomia {

void ArchiveEngine::sevenRead(const ArchiveRequest& request, const std::filesystem::path& archive,
                              const std::filesystem::path& target) {
    std::vector<std::string> arguments{readerCommandLetter(request.action), "-y", "-bsp1", "-bb1"};
    const SevenZipPassword password = sevenZipReadPassword(request.password, "-p");
    arguments.insert(arguments.end(), password.arguments.begin(), password.arguments.end());
    const bool unpack = request.action == ArchiveAction::unpack;
    const bool selecting = unpack && request.only;
    if (unpack) {
        // -aos: files already in the target are kept, never overwritten.
        // -snld20: links are made as the archive stores them, also those
        // that lead out of it (one such link would otherwise fail the whole
        // extraction).  That is safe: 7-Zip makes links only after all files,
        // the private folder they land in is new, and the move into the
        // target never follows one.
        arguments.insert(arguments.end(), {"-aos", "-snld20", "-o" + target.string()});
    }
    if (selecting) {
        // -spd: the entry's name is taken as it is, never as a wildcard.
        arguments.push_back("-spd");
    }
    arguments.insert(arguments.end(), {"--", archive.string()});
    if (selecting) {
        arguments.push_back(request.only->path);
    }
    run(tool("7zz"), arguments, withInput(password.stdinPayload));
    if (unpack && target.is_relative()) {

        const FileDescriptor output(
            ::openat(toolFolder(), target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (output) {
            // The links made again are the engine's own changes, which the
            // read's watch must not take for someone else's.
            WriteWatch* watch = toolWorkspace().watch;
            restoreAbsoluteLinks(
                output.get(), target.filename().string(),
                [this](std::string_view path) {
                    emit(std::string(skippedLinkPrefix) + std::string(path) + "\n");
                },
                [watch](std::string_view path) {
                    if (watch) {
                        watch->expectRemoval(path);
                    }
                });
        }
    }
}

} // namespace loomia
