#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace loomia {

// What happens to the inputs of a finished run: the files of a split set,
// and moving inputs to the Trash.  Nothing here ever deletes a file.
namespace CompletedInputs {

// Moves one item to the Trash; throws when it cannot.  The application
// passes the desktop Trash, tests a recorder.
using Recycle = std::function<void(const std::filesystem::path&)>;

// Every regular file of the set archive belongs to, in folder order (the
// archive alone when its folder cannot be read).
std::vector<std::filesystem::path> archiveParts(const std::filesystem::path& archive);

// After a successful, uncancelled run: hands the inputs to recycle,
// shortest path first and skipping inputs inside an input already chosen,
// and returns them.  Refuses (ArchiveFailure) before moving anything when
// an output lies inside an input; the first recycle error ends the move.
std::vector<std::filesystem::path> moveToTrash(const std::vector<std::filesystem::path>& inputs,
                                               const std::vector<std::filesystem::path>& outputs,
                                               bool succeeded, bool cancelled, const Recycle& recycle);

} // namespace CompletedInputs

} // namespace loomia
