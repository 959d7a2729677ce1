/*
 * Folds paths into one shared buffer of collation keys and orders sort items: directories before
 * files, then by folded path, then by the listing's tie.
 */
#include "engine/catalog/CatalogOrder.h"

#include "engine/text/TextCollation.h"

namespace loomia {

void FoldedPaths::add(std::string_view path) {
    appendCollationKey(path, bytes);
    // The end of this key is the start of the next, so key i spans starts[i] to starts[i+1].
    starts.push_back(bytes.size());
}

bool inBrowserOrder(const CatalogSortItem& a, const CatalogSortItem& b) {
    if (a.isDirectory != b.isDirectory) {
        return a.isDirectory;
    }
    if (const int order = compareCollationKeys(a.keyView(), b.keyView()); order != 0) {
        return order < 0;
    }
    // Equal keys fall back to tie, which keeps the listing's order.
    return a.tie < b.tie;
}

} // namespace loomia
