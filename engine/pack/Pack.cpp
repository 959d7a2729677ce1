#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/files/SpecialFiles.h"
#include "engine/files/TemporaryFolder.h"
#include "engine/files/WorkFolder.h"
#include "engine/pack/PackCommands.h"
#include "engine/pack/PackOutputGuard.h"
#include "engine/process/OutputFilter.h"
#include "engine/process/PasswordLine.h"
#include "engine/process/RunOptionsFor.h"
#include "engine/text/TextCase.h"

#include <unistd.h>

#include <set>

namespace loomia {

namespace {

// The absolute, lexically normalised path without a trailing separator.
std::filesystem::path standardized(const std::filesystem::path& url) {
    std::string text = std::filesystem::absolute(url).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// The root's path followed by "/", or "/" alone for the file-system root.
std::string prefixOf(const std::filesystem::path& root) {
    const std::string text = root.string();
    return text == "/" ? text : text + "/";
}

void runCall(ArchiveEngine& engine, const ToolCall& call) {
    engine.run(call.tool, call.arguments, call.options);
}

void checkRequest(const ArchiveRequest& request) {
    if (!request.destination) {
        throw ArchiveFailure("Speicherort fehlt.");
    }
    std::error_code error;
    if (std::filesystem::symlink_status(*request.destination, error).type() !=
        std::filesystem::file_type::not_found) {
        throw ArchiveFailure("Die Zieldatei existiert bereits.");
    }
    if (request.volume && !canSplit(request.format)) {
        throw ArchiveFailure("Dieses Format unterstützt keine geteilten Archive.");
    }
    if (!request.password.empty() && !canEncrypt(request.format)) {
        throw ArchiveFailure("Dieses Format unterstützt hier keinen Passwortschutz.");
    }
}

// For ZIP and WIM, 7-Zip opens a pipe or device in the selection to read it
// as a file and waits for data forever; 7Z stores such items without reading
// them.  They are left out, and the log names each.
std::vector<std::string> sevenExclusions(ArchiveEngine& engine, ArchiveFormat format,
                                         const std::filesystem::path& root,
                                         const std::vector<std::string>& inputs) {
    if (format == ArchiveFormat::seven) {
        return {};
    }
    std::vector<std::string> excluded = specialFilesIn(root, inputs);
    for (const std::string& path : excluded) {
        engine.emit(std::string(skippedSpecialPrefix) + path + "\n");
    }
    return excluded;
}

// The RAR packer is not part of Debian main: its link in the resource folder
// points where Debian non-free installs it, whether it is there or not.
void packRar(ArchiveEngine& engine, const ArchiveRequest& request, const std::filesystem::path& root,
             const std::vector<std::string>& inputs) {
    const ToolCall call = rarPackCall(engine, request, root, inputs);
    if (::access(call.tool.c_str(), X_OK) != 0) {
        throw ArchiveFailure(std::string(rarMissingMessage));
    }
    runCall(engine, call);
}

// AAR, DMG and ISO are made from one folder, so every input is first copied
// under its own name into "Dateien".
void packStaged(ArchiveEngine& engine, const ArchiveRequest& request,
                const std::filesystem::path& destination) {
    const TemporaryFolder temp = engine.temporaryFolder();
    const std::filesystem::path staging = temp / "Dateien";
    makeWorkSubfolder(staging);
    std::set<std::string> names;
    for (const std::filesystem::path& file : request.files) {
        if (engine.isCancelled()) {
            throw ArchiveFailure(std::string(cancelledMessage));
        }
        const std::filesystem::path item = standardized(file);
        const std::string name = item.filename().string();
        // The images are read on case-insensitive systems, where the second
        // copy would silently replace the first.
        if (!names.insert(lowercased(name)).second) {
            throw ArchiveFailure("Gleichnamige Dateien aus verschiedenen Ordnern bitte getrennt packen.");
        }
        engine.emit("Vorbereiten: " + name + "\n");
        engine.run(engine.systemTool(SystemTool::ditto), {item.string(), (staging / name).string()});
    }
    runCall(engine, imagePackCall(engine, request.format, staging, destination));
}

// The stream formats compress a TAR of the inputs.
void packStream(ArchiveEngine& engine, const ArchiveRequest& request,
                const std::filesystem::path& destination, const std::filesystem::path& root,
                const std::vector<std::string>& inputs) {
    const TemporaryFolder temp = engine.temporaryFolder();
    const std::filesystem::path tar = temp / "Inhalt.tar";
    engine.emit("Dateien bündeln …\n");
    engine.createTar(tar, root, inputs);
    runCall(engine, streamPackCall(engine, request.format, packLevel(request.compression), destination, tar));
}

// The system TAR says of each selected file that was removed while it
// packed "tar: PATH: File removed before we read it: …", leaves it out and
// ends with 0 all the same: an archive missing some of what was chosen
// must not count as made.
class VanishedInputs : public OutputFilter {
public:
    explicit VanishedInputs(std::string messagePrefix) : messagePrefix_(std::move(messagePrefix)) {}

    std::optional<std::string> replace(std::string_view line) override {
        vanished_ = vanished_ || (line.starts_with(messagePrefix_) &&
                                  line.find(": File removed before we read it") != std::string_view::npos);
        return std::nullopt;
    }
    std::optional<std::string> failure() const override {
        return vanished_ ? std::optional<std::string>(vanishedInputsMessage) : std::nullopt;
    }

private:
    const std::string messagePrefix_;
    bool vanished_ = false;
};

} // namespace

std::filesystem::path ArchiveEngine::commonRoot(const std::vector<std::filesystem::path>& files) {
    std::filesystem::path root = standardized(files.front()).parent_path();
    std::size_t index = 0;
    while (index < files.size()) {
        if (standardized(files[index]).string().starts_with(prefixOf(root))) {
            ++index;
        } else {
            root = root.parent_path();
            index = 0;
        }
    }
    return root;
}

void ArchiveEngine::createTar(const std::filesystem::path& archive, const std::filesystem::path& root,
                              const std::vector<std::string>& inputs) {
    std::vector<std::string> arguments{"-cf", archive.string(), "--"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const std::filesystem::path tar = systemTool(SystemTool::tar);
    VanishedInputs vanished(tar.filename().string() + ": ");
    RunOptions options = inFolder(root);
    options.outputFilter = &vanished;
    run(tar, arguments, options);
}

void ArchiveEngine::pack(const ArchiveRequest& request) {
    checkRequest(request);
    // The tools run in root, so the destination must not be relative.
    const std::filesystem::path destination = std::filesystem::absolute(*request.destination);
    ArchiveRequest resolved = request;
    const WipedOnExit wipedCopy(resolved.password);
    resolved.destination = destination;

    const std::filesystem::path root = commonRoot(request.files);
    const std::string prefix = prefixOf(root);
    std::vector<std::string> inputs;
    for (const std::filesystem::path& file : request.files) {
        inputs.push_back("./" + standardized(file).string().substr(prefix.size()));
    }

    PackOutputGuard output(destination, request.volume
                                            ? std::optional<bool>(request.format == ArchiveFormat::rar)
                                            : std::nullopt);
    switch (request.format) {
    case ArchiveFormat::rar:
        packRar(*this, resolved, root, inputs);
        break;
    case ArchiveFormat::seven:
    case ArchiveFormat::zip:
    case ArchiveFormat::wim:
        runCall(*this, sevenPackCall(*this, resolved, root, inputs,
                                     sevenExclusions(*this, request.format, root, inputs)));
        break;
    case ArchiveFormat::tar:
        createTar(destination, root, inputs);
        break;
    default:
        if (isStream(request.format)) {
            packStream(*this, resolved, destination, root, inputs);
        } else {
            packStaged(*this, resolved, destination);
        }
    }
    output.keep();
}

} // namespace loomia
