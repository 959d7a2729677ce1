// The browser's view of a listing: one folder, or a search, in one order.
// A caller that asks again and again keeps a CatalogIndex instead.
#include "engine/catalog/ArchiveCatalog.h"
#include "engine/catalog/CatalogIndex.h"
#include "engine/catalog/CatalogOrder.h"

#include <algorithm>

namespace loomia::ArchiveCatalog {

std::vector<ArchiveEntry> rows(const std::vector<ArchiveEntry>& entries, std::string_view folder,
                               std::string_view search) {
    return CatalogIndex::borrow(entries)->rows(folder, search).copies();
}

std::vector<ArchiveEntry> sorted(std::vector<ArchiveEntry> rows) {
    FoldedPaths keys;
    for (const ArchiveEntry& row : rows) {
        keys.add(row.path);
    }
    std::vector<CatalogSortItem> items;
    items.reserve(rows.size());
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
        const std::string_view key = keys[i];
        items.push_back({key.data(), static_cast<std::uint32_t>(key.size()), i, i, rows[i].isDirectory});
    }
    std::sort(items.begin(), items.end(), inBrowserOrder);
    std::vector<ArchiveEntry> result;
    result.reserve(rows.size());
    for (const CatalogSortItem& item : items) {
        result.push_back(std::move(rows[item.position]));
    }
    return result;
}

} // namespace loomia::ArchiveCatalog
