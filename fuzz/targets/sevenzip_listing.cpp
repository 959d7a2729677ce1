// The engine's reader of 7-Zip's technical listing, and the contents
// browser's rows made from what it read.
#include "engine/catalog/ArchiveCatalog.h"

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

using namespace loomia;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<ArchiveEntry> entries = ArchiveCatalog::parseSevenZip(text);
    std::set<std::string_view> ids;
    for (const ArchiveEntry& entry : entries) {
        if (!ids.insert(entry.id).second) {
            std::abort(); // the browser finds rows by their id
        }
    }
    const std::vector<ArchiveEntry> top = ArchiveCatalog::rows(entries, "", "");
    if (!entries.empty()) {
        // The first entry's folder, and a search for part of its name.
        const std::string& path = entries.front().path;
        const std::size_t slash = path.rfind('/');
        ArchiveCatalog::rows(entries,
                             slash == std::string::npos ? "" : std::string_view(path).substr(0, slash), "");
        ArchiveCatalog::rows(entries, "", std::string_view(path).substr(path.size() / 2));
    }
    ArchiveCatalog::sorted(top);
    return 0;
}
