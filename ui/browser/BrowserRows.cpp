#include "ui/browser/BrowserRows.h"

#include "engine/ArchiveCatalog.h"

namespace loomia {

std::optional<BrowserRows> BrowserRows::query(const std::shared_ptr<const Entries>& entries,
                                              std::string_view folder, std::string_view search,
                                              const std::atomic<bool>* stop) {
    if (!entries) {
        return BrowserRows();
    }
    auto rows = std::make_shared<const Entries>(ArchiveCatalog::rows(*entries, folder, search));
    if (stop != nullptr && stop->load()) {
        return std::nullopt;
    }
    return BrowserRows(std::move(rows));
}

std::optional<std::size_t> BrowserRows::find(std::string_view id) const {
    for (std::size_t row = 0; row < size(); ++row) {
        if ((*rows_)[row].id == id) {
            return row;
        }
    }
    return std::nullopt;
}

} // namespace loomia
