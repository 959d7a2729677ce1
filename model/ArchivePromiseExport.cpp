#include "model/ArchivePromiseExport.h"

#include "engine/ArchiveEngine.h"
#include "engine/ArchiveFailure.h"
#include "engine/files/WorkFolder.h"
#include "engine/process/FileDescriptor.h"
#include "engine/text/Uuid.h"
#include "model/DropTransfer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace loomia::ArchivePromiseExport {

namespace fs = std::filesystem;

namespace {

void checkPath(const ArchiveEntry& entry) {
    const std::string& path = entry.path;
    bool bad = path.starts_with('/') || path.find('\0') != std::string::npos || entry.name().empty();
    std::size_t start = 0;
    while (!bad) {
        const std::size_t end = path.find('/', start);
        const std::string_view piece = std::string_view(path).substr(start, end - start);
        bad = piece == ".." || piece == ".";
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (bad) {
        throw ArchiveFailure(std::string(invalidPathMessage));
    }
}

// The resolved item must lie strictly inside the resolved extraction folder.
fs::path containedItem(const fs::path& contents, const std::string& entryPath) {
    std::error_code error;
    const fs::path root = fs::canonical(contents, error);
    const fs::path item = error ? fs::path() : fs::canonical(contents / entryPath, error);
    if (error || !item.native().starts_with(root.native() + "/") || !fs::exists(item, error)) {
        throw ArchiveFailure(std::string(unsafeEntryMessage));
    }
    return item;
}

// Lets a Stop reach the engine for as long as it runs.
class Attached {
public:
    Attached(Stop* stop, ArchiveEngine& engine) : stop_(stop) {
        if (stop_ != nullptr) {
            stop_->attach(&engine);
        }
    }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;
    ~Attached() {
        if (stop_ != nullptr) {
            stop_->attach(nullptr);
        }
    }

private:
    Stop* stop_;
};

} // namespace

fs::path makePrivateFolder() {
    const fs::path folder = fs::temp_directory_path() / (std::string(folderPrefix) + makeUuid());
    if (::mkdir(folder.c_str(), 0700) != 0) {
        throw fs::filesystem_error("mkdir", folder, std::error_code(errno, std::generic_category()));
    }
    // The process's umask may only have taken bits away; say it exactly.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    return folder;
}

void Stop::request() {
    requested_ = true;
    const std::lock_guard hold(mutex_);
    if (engine_ != nullptr) {
        engine_->cancel();
    }
}

void Stop::attach(ArchiveEngine* engine) {
    const std::lock_guard hold(mutex_);
    engine_ = engine;
    if (engine_ != nullptr && requested_) {
        engine_->cancel();
    }
}

namespace {

// The folder a destination names, open as it is reached now: from here on
// everything happens relative to it, whatever becomes of its path.
FileDescriptor openPlace(const fs::path& destination) {
    const std::string name = destination.filename();
    FileDescriptor place(::open(destination.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!place || name.empty() || name == "." || name == "..") {
        throw fs::filesystem_error("open", destination.parent_path(),
                                   std::error_code(place ? EINVAL : errno, std::generic_category()));
    }
    // A dangling link at the destination counts as existing as well.
    struct stat existing {};
    if (::fstatat(place.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        throw ArchiveFailure(std::string(destinationExistsMessage));
    }
    return place;
}

void deliverTo(const fs::path& item, int place, const fs::path& destination, Stop* stop) {
    // Inside a private folder, which nobody else can enter.
    const FileDescriptor from(
        ::open(item.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!from) {
        throw fs::filesystem_error("open", item.parent_path(),
                                   std::error_code(errno, std::generic_category()));
    }
    try {
        DropTransfer::deliver(from.get(), item.filename(), place, destination.filename(), destination,
                              [stop] { return stop != nullptr && stop->requested(); });
    } catch (const fs::filesystem_error& failure) {
        if (failure.code() == std::errc::file_exists) {
            throw ArchiveFailure(std::string(destinationExistsMessage));
        }
        throw;
    }
}

} // namespace

void deliver(const fs::path& item, const fs::path& destination, Stop* stop) {
    const FileDescriptor place = openPlace(destination);
    deliverTo(item, place.get(), destination, stop);
}

void write(const fs::path& archive, const ArchiveEntry& entry, const fs::path& resources,
           const std::string& password, const fs::path& destination, Stop* stop) {
    checkPath(entry);
    const FileDescriptor place = openPlace(destination);
    const WorkFolder folder(makePrivateFolder());
    const auto extract = [&](const fs::path& contents, std::optional<EntrySelection> only) {
        {
            ArchiveEngine engine(resources);
            const Attached attached(stop, engine);
            engine.execute(ArchiveRequest{.action = ArchiveAction::unpack,
                                          .files = {archive},
                                          .destination = contents,
                                          .password = password,
                                          .only = std::move(only)});
        }
        return containedItem(contents, entry.path);
    };
    // Only the entry first, where the tool can choose it.  Should that not
    // bring it (an entry that is a link to another one, a name the tool
    // spells otherwise than its listing), the whole archive is extracted,
    // so what arrives is always what a whole extraction gives.
    fs::path item;
    try {
        item = extract(folder / "Entry", EntrySelection{.path = entry.path, .folder = entry.isDirectory});
    } catch (const std::exception&) {
        if (stop != nullptr && stop->requested()) {
            throw;
        }
        item = extract(folder / "Contents", std::nullopt);
    }
    deliverTo(item, place.get(), destination, stop);
}

} // namespace loomia::ArchivePromiseExport
