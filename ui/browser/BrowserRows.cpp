/*
 * Answers a folder or a search over a listing through its catalog index, built once under the
 * listing's mutex.
 */
#include "ui/browser/BrowserRows.h"

namespace loomia {

std::shared_ptr<const CatalogIndex> BrowserRows::Listing::index(const std::atomic<bool>* stop) {
    const std::lock_guard guard(mutex_);
    // A stopped build leaves index_ null, so the next query tries again.
    if (!index_) {
        index_ = CatalogIndex::build(entries_, stop);
    }
    return index_;
}

std::optional<BrowserRows> BrowserRows::query(Listing& listing, std::string_view folder,
                                              std::string_view search, const std::atomic<bool>* stop) {
    const std::shared_ptr<const CatalogIndex> index = listing.index(stop);
    if (!index) {
        return std::nullopt;
    }
    // An empty search lists the folder; otherwise the folder is not used and the search runs.
    if (search.empty()) {
        return BrowserRows(index->folder(folder));
    }
    std::optional<CatalogView> found = index->search(search, stop);
    if (!found) {
        return std::nullopt;
    }
    return BrowserRows(std::move(*found));
}

} // namespace loomia
