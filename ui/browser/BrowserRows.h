#pragma once

#include "engine/ArchiveEntry.h"

#include <atomic>
#include <cstddef>
#include <memory>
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

    BrowserRows() = default;

    // The rows for folder and search over one listing, in the browser's
    // order.  Null when stop was set before the answer was complete.
    static std::optional<BrowserRows> query(const std::shared_ptr<const Entries>& entries,
                                            std::string_view folder, std::string_view search,
                                            const std::atomic<bool>* stop = nullptr);

    std::size_t size() const { return rows_ ? rows_->size() : 0; }
    bool empty() const { return size() == 0; }
    const ArchiveEntry& operator[](std::size_t row) const { return (*rows_)[row]; }
    // The first row whose id is id.
    std::optional<std::size_t> find(std::string_view id) const;

private:
    explicit BrowserRows(std::shared_ptr<const Entries> rows) : rows_(std::move(rows)) {}
    std::shared_ptr<const Entries> rows_;
};

} // namespace loomia
