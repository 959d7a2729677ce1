#include "Expansion.h"

#include "CpioReader.h"
#include "ExtractionRoot.h"
#include "tools/toolsupport/ToolError.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

namespace loomia::tools::xip {

namespace {

EntryPath checkedPath(const std::string& name) {
    if (name.starts_with('/')) {
        throw ToolError(name + ": absolute paths are not unpacked");
    }
    EntryPath path;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part == "..") {
            throw ToolError(name + ": paths with \"..\" are not unpacked");
        }
        if (!part.empty() && part != ".") {
            path.push_back(part);
        }
        start = end + 1;
    }
    return path;
}

std::string readLinkTarget(ByteSource& data, std::uint64_t size, const std::string& name) {
    if (size == 0 || size >= PATH_MAX) {
        throw ToolError(name + ": bad symbolic link");
    }
    std::string target(size, '\0');
    readExact(data, reinterpret_cast<std::uint8_t*>(target.data()), target.size(), "a link target");
    if (target.find('\0') != std::string::npos) {
        throw ToolError(name + ": bad symbolic link");
    }
    return target;
}

// The names of one multiply linked file.  A writer may store the data with
// the first name (odc) or only with the last one (newc); names seen before
// the data become links once it is written.
struct LinkGroup {
    std::optional<EntryPath> written;
    std::vector<EntryPath> waiting;
    mode_t mode = 0;
    std::int64_t mtime = 0;
};

class EmptySource : public ByteSource {
public:
    std::size_t read(std::uint8_t*, std::size_t) override { return 0; }
};

} // namespace

void expandCpio(ByteSource& payload, const std::filesystem::path& folder) {
    ExtractionRoot root(folder);
    CpioReader reader(payload);
    std::map<std::pair<std::uint64_t, std::uint64_t>, LinkGroup> linkGroups;

    while (const std::optional<CpioEntry> entry = reader.next()) {
        const EntryPath path = checkedPath(entry->name);
        if (path.empty()) {
            continue; // the archive's own top folder: the working folder keeps its attributes
        }
        const mode_t type = entry->mode & S_IFMT;
        if (type == S_IFDIR) {
            root.makeDirectory(path, entry->mode, entry->mtime);
        } else if (type == S_IFLNK) {
            root.makeSymlink(path, readLinkTarget(reader.data(), entry->size, entry->name), entry->mtime);
        } else if (type == S_IFREG && entry->links > 1) {
            LinkGroup& group = linkGroups[{entry->device, entry->inode}];
            if (group.written) {
                root.makeHardLink(path, *group.written);
            } else if (entry->size == 0) {
                group.waiting.push_back(path);
                group.mode = entry->mode;
                group.mtime = entry->mtime;
            } else {
                root.writeFile(path, reader.data(), entry->mode, entry->mtime);
                group.written = path;
                for (const EntryPath& other : group.waiting) {
                    root.makeHardLink(other, path);
                }
                group.waiting.clear();
            }
        } else if (type == S_IFREG) {
            root.writeFile(path, reader.data(), entry->mode, entry->mtime);
        } else {
            // Device nodes, pipes and sockets need privileges or make no sense
            // in an unpacked copy.
            std::fprintf(stderr, "xip: %s: special file skipped\n", entry->name.c_str());
        }
    }

    // Linked names whose data never came: an empty file, linked.
    for (auto& [key, group] : linkGroups) {
        if (group.written || group.waiting.empty()) {
            continue;
        }
        EmptySource empty;
        root.writeFile(group.waiting.front(), empty, group.mode, group.mtime);
        for (std::size_t i = 1; i < group.waiting.size(); ++i) {
            root.makeHardLink(group.waiting[i], group.waiting.front());
        }
    }
    root.finish();
}

} // namespace loomia::tools::xip
