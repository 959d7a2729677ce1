/*
 * Builds a read's private workspace: a fresh temporary folder, a descriptor opened on it, a write
 * watch on that descriptor that stops the tools, and a tool scope. The members are initialised in
 * their declared order, so each step uses the one before it, and they are destroyed in reverse, so
 * the temporary folder is removed last.
 */
#include "engine/formats/ReadingScope.h"

#include "engine/process/ToolConfinement.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace loomia {

namespace {

FileDescriptor openWorkFolder(const TemporaryFolder& temp) {
    // O_NOFOLLOW and O_DIRECTORY make this fail when the path is a link or not a folder.
    FileDescriptor folder(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        throw std::filesystem::filesystem_error("open", temp.path(),
                                                std::error_code(errno, std::generic_category()));
    }
    return folder;
}

} // namespace

ToolWorkspace toolWorkspaceIn(int folder, const std::filesystem::path& path,
                              const std::filesystem::path& shown, bool startHere) {
    const std::string name(toolTemporaryName);
    // Made relative to the open descriptor, so an existing name is an error; it is reported under
    // `shown`, not the private path.
    if (::mkdirat(folder, name.c_str(), 0700) != 0) {
        throw std::filesystem::filesystem_error("Ordner kann nicht angelegt werden", shown,
                                                std::error_code(errno, std::generic_category()));
    }
    return ToolWorkspace{.folder = folder,
                         .startHere = startHere,
                         .temporary = path / name,
                         .confined = toolConfinementAvailable(),
                         .shown = shown};
}

namespace {

ToolWorkspace watched(ToolWorkspace workspace, WriteWatch& watch) {
    workspace.watch = &watch;
    return workspace;
}

} // namespace

// The user is shown the temporary folder's parent, the base it was made in; the lambda keeps a
// reference to engine, which must outlive the scope.
ReadingScope::ReadingScope(ArchiveEngine& engine)
    : temp_(engine.temporaryFolder()), folder_(openWorkFolder(temp_)),
      watch_(folder_.get(), -1, [&engine] { engine.stopTools(); }),
      scope_(engine, watched(toolWorkspaceIn(folder_.get(), temp_.path(), temp_.path().parent_path(), false),
                             watch_)) {}

} // namespace loomia
