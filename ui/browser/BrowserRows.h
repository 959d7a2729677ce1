#pragma once

#include "engine/ArchiveEntry.h"
#include "engine/catalog/CatalogIndex.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace loomia {

// The one place the browser asks for the rows of a folder or a search, so
// the table never depends on how the catalog answers.  Immutable once made;
// safe to hand from a worker thread to the main thread.
class BrowserRows {
public:
    using Entries = std::vector<ArchiveEntry>;

    // One listing and its index, built once by whichever query needs it
    // first (on a worker for big listings) and shared by all later ones.
    // The view makes a new one whenever the listing is replaced.
    class Listing {
    public:
        explicit Listing(std::shared_ptr<const Entries> entries) : entries_(std::move(entries)) {}
        const Entries& entries() const { return *entries_; }
        // Null when stop was set before the index was complete.
        std::shared_ptr<const CatalogIndex> index(const std::atomic<bool>* stop);

    private:
        std::shared_ptr<const Entries> entries_;
        std::mutex mutex_;
        std::shared_ptr<const CatalogIndex> index_;
    };

    BrowserRows() = default;

    // The rows for folder and search over one listing, in the browser's
    // order.  None when stop was set before the answer was complete.
    static std::optional<BrowserRows> query(Listing& listing, std::string_view folder,
                                            std::string_view search, const std::atomic<bool>* stop = nullptr);

    std::size_t size() const { return view_.size(); }
    bool empty() const { return size() == 0; }
    const ArchiveEntry& operator[](std::size_t row) const { return view_[row]; }
    // The first row whose id is id.
    std::optional<std::size_t> find(std::string_view id) const { return view_.find(id); }

private:
    explicit BrowserRows(CatalogView view) : view_(std::move(view)) {}
    CatalogView view_;
};

} // namespace loomia
