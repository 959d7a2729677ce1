#include "engine/ArchiveEngine.h"
#include "engine/formats/ReadSteps.h"
#include "engine/formats/sevenzip/SevenZipPassword.h"
#include "engine/process/RunOptionsFor.h"

namespace loomia {

void ArchiveEngine::sevenRead(const ArchiveRequest& request, const std::filesystem::path& archive,
                              const std::filesystem::path& target) {
    std::vector<std::string> arguments{readerCommandLetter(request.action), "-y", "-bsp1", "-bb1"};
    const SevenZipPassword password = sevenZipReadPassword(request.password, "-p");
    arguments.insert(arguments.end(), password.arguments.begin(), password.arguments.end());
    const bool selecting = request.action == ArchiveAction::unpack && request.only;
    if (request.action == ArchiveAction::unpack) {
        // -aos: files already in the target are kept, never overwritten.
        arguments.insert(arguments.end(), {"-aos", "-o" + target.string()});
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
}

} // namespace loomia
