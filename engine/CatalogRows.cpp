// The browser's view of a listing: one folder, or a search, in one order.
// Both run on every keystroke over listings of a million rows, so each path
// is folded at most once per call and the loops allocate nothing per row.
#include "engine/ArchiveCatalog.h"
#include "engine/TextCollation.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace loomia::ArchiveCatalog {

namespace {

// Rows with their collation keys, kept side by side in one buffer.
struct KeyedRows {
    std::vector<const ArchiveEntry*> rows;
    std::vector<std::uint32_t> keyStart; // rows.size() + 1 offsets into keys
    std::string keys;

    KeyedRows() { keyStart.push_back(0); }

    void add(const ArchiveEntry* row) {
        rows.push_back(row);
        appendCollationKey(row->path, keys);
        keyStart.push_back(static_cast<std::uint32_t>(keys.size()));
    }
    // The key already sits at the end of keys (appended by the caller).
    void addWithKey(const ArchiveEntry* row) {
        rows.push_back(row);
        keyStart.push_back(static_cast<std::uint32_t>(keys.size()));
    }
    std::string_view key(std::size_t i) const {
        return std::string_view(keys).substr(keyStart[i], keyStart[i + 1] - keyStart[i]);
    }

    // Positions of the rows in browser order.  The sort works on small
    // records that hold everything a comparison needs, so it never reaches
    // into the (large, scattered) rows themselves.
    std::vector<std::uint32_t> order() const {
        struct Item {
            std::string_view key;
            std::uint32_t index;
            bool isDirectory;
        };
        std::vector<Item> items;
        items.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            items.push_back({key(i), static_cast<std::uint32_t>(i), rows[i]->isDirectory});
        }
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.isDirectory != b.isDirectory) {
                return a.isDirectory;
            }
            return compareCollationKeys(a.key, b.key) < 0;
        });
        std::vector<std::uint32_t> positions;
        positions.reserve(items.size());
        for (const Item& item : items) {
            positions.push_back(item.index);
        }
        return positions;
    }

    std::vector<ArchiveEntry> sortedCopies() const {
        std::vector<ArchiveEntry> result;
        result.reserve(rows.size());
        for (const std::uint32_t i : order()) {
            result.push_back(*rows[i]);
        }
        return result;
    }
};

std::vector<ArchiveEntry> searchRows(const std::vector<ArchiveEntry>& entries, std::string_view search) {
    const std::string needle = collationKey(search);
    KeyedRows found;
    for (const ArchiveEntry& entry : entries) {
        // Fold straight into the key buffer; a row that does not match gives
        // its space back.
        const std::size_t start = found.keys.size();
        appendCollationKey(entry.path, found.keys);
        if (std::string_view(found.keys).substr(start).find(needle) != std::string_view::npos) {
            found.addWithKey(&entry);
        } else {
            found.keys.resize(start);
        }
    }
    return found.sortedCopies();
}

std::vector<ArchiveEntry> folderRows(const std::vector<ArchiveEntry>& entries, std::string_view folder) {
    std::string prefix(folder);
    if (!prefix.empty()) {
        prefix += '/';
    }
    // Child folders under their full path, in order of first appearance; a
    // made-up row (real == nullptr) is replaced by the listing's own row.
    struct Folder {
        std::string_view path;
        const ArchiveEntry* real;
        std::size_t made;
    };
    std::vector<ArchiveEntry> synthetic;
    std::vector<Folder> folders;
    std::unordered_map<std::string_view, std::size_t> folderIndex;
    std::vector<const ArchiveEntry*> files;
    std::string_view lastChild;

    for (const ArchiveEntry& entry : entries) {
        const std::string_view path = entry.path;
        if (!path.starts_with(prefix) || path.size() == prefix.size()) {
            continue;
        }
        const std::string_view rest = path.substr(prefix.size());
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) {
            if (!entry.isDirectory) {
                files.push_back(&entry);
                continue;
            }
            const auto [it, inserted] = folderIndex.try_emplace(path, folders.size());
            if (inserted) {
                folders.push_back({path, &entry, 0});
            } else {
                folders[it->second].real = &entry;
            }
            continue;
        }
        const std::string_view child = path.substr(0, prefix.size() + slash);
        // Listings keep a folder's rows together: the same child as the
        // previous row is already in the map.
        if (child == lastChild) {
            continue;
        }
        lastChild = child;
        if (folderIndex.try_emplace(child, folders.size()).second) {
            folders.push_back({child, nullptr, synthetic.size()});
            synthetic.emplace_back(std::string(child), true, std::nullopt, std::string(),
                                   "folder-" + std::string(child));
        }
    }

    KeyedRows rows;
    for (const Folder& item : folders) {
        rows.add(item.real ? item.real : &synthetic[item.made]);
    }
    for (const ArchiveEntry* file : files) {
        rows.add(file);
    }
    return rows.sortedCopies();
}

} // namespace

std::vector<ArchiveEntry> rows(const std::vector<ArchiveEntry>& entries, std::string_view folder,
                               std::string_view search) {
    if (!search.empty()) {
        return searchRows(entries, search);
    }
    return folderRows(entries, folder);
}

std::vector<ArchiveEntry> sorted(std::vector<ArchiveEntry> rows) {
    KeyedRows keyed;
    keyed.rows.reserve(rows.size());
    for (const ArchiveEntry& row : rows) {
        keyed.add(&row);
    }
    std::vector<ArchiveEntry> result;
    result.reserve(rows.size());
    for (const std::uint32_t i : keyed.order()) {
        result.push_back(std::move(rows[i]));
    }
    return result;
}

} // namespace loomia::ArchiveCatalog
