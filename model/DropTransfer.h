#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace loomia {

// Puts an extracted item at the place a drop names, working on open folder
// descriptors only, so nobody who can write in the drop folder (a shared
// folder without the sticky bit) can steer a write or a mode change into
// another folder by swapping names for links while it runs.
namespace DropTransfer {

// Makes the item `fromName` of the folder open as `from` the new item
// `name` of the folder open as `place`.  Within one file system the item is
// moved (renamed without replacing); otherwise it is copied: every folder is
// created new and opened without following links, every file is created
// new, links are copied as links, modes are set through the new items'
// descriptors, and every item keeps the modification time the extraction
// gave it.  Sockets, pipes and devices are skipped.
//
// Nothing that already exists is replaced or written into: an existing
// item, or one that takes the new item's place while the copy runs, fails
// with std::errc::file_exists; what the copy made is removed as far as it
// can still be reached through its own descriptors.  `stopped` is asked
// between items and blocks; when it says so, the copy ends with the
// engine's cancellation failure.  `shown` is the destination as the user
// knows it, for error messages.
void deliver(int from, const std::string& fromName, int place, const std::string& name,
             const std::filesystem::path& shown, const std::function<bool()>& stopped);

} // namespace DropTransfer

} // namespace loomia
