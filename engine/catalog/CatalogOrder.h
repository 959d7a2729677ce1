#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace loomia {

// Folded paths (collation keys) of many rows side by side in one buffer,
// so each path is folded once however often it is compared or searched.
struct FoldedPaths {
    std::string bytes;
    std::vector<std::size_t> starts{0};

    void add(std::string_view path);
    std::string_view operator[](std::size_t i) const {
        return std::string_view(bytes).substr(starts[i], starts[i + 1] - starts[i]);
    }
};

// A row as the browser's sort sees it.  Small and self-contained, so the
// sort never reaches into the (large, scattered) rows themselves.
struct CatalogSortItem {
    const char* key;
    std::uint32_t keySize;
    std::uint32_t tie; // the listing's order: equal names keep it
    std::uint32_t position;
    bool isDirectory;

    std::string_view keyView() const { return {key, keySize}; }
};

// Folders first, then by folded path in the file manager's order, then by tie.
bool inBrowserOrder(const CatalogSortItem& a, const CatalogSortItem& b);

} // namespace loomia
