#pragma once

#include "engine/ArchiveEntry.h"

#include "engine/catalog/CatalogOrder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace loomia {

class CatalogIndex;

// The rows of one folder or one search, in the browser's order: positions
// into an index, not copies.  Cheap to copy and to pass between threads;
// it keeps its index (and so the listing) alive.  A folder's rows for
// folders the listing only implies are made for the view that shows them.
class CatalogView {
public:
    CatalogView() = default;

    std::size_t size() const { return positions_.size(); }
    bool empty() const { return positions_.empty(); }
    // The row at a position of the view (0 <= row < size()).
    const ArchiveEntry& operator[](std::size_t row) const;
    // The first row whose id is id, for keeping a selection across queries.
    std::optional<std::size_t> find(std::string_view id) const;
    std::vector<ArchiveEntry> copies() const;

private:
    friend class CatalogIndex;
    CatalogView(std::shared_ptr<const CatalogIndex> index, std::span<const std::uint32_t> positions,
                std::shared_ptr<const std::vector<std::uint32_t>> owned = nullptr,
                std::shared_ptr<const std::vector<ArchiveEntry>> madeUp = nullptr)
        : index_(std::move(index)), positions_(positions), owned_(std::move(owned)),
          madeUp_(std::move(madeUp)) {}

    std::shared_ptr<const CatalogIndex> index_;
    std::span<const std::uint32_t> positions_;
    std::shared_ptr<const std::vector<std::uint32_t>> owned_; // search results, folders with made-up rows
    std::shared_ptr<const std::vector<ArchiveEntry>> madeUp_; // positions from entries().size() on
};

// Everything the browser needs to answer ArchiveCatalog::rows for one
// listing without going over the whole listing again: every path folded
// once, the rows of every folder (folders the listing only implies among
// them) already in order, and the search order of all rows.  Built once per
// listing, on any thread but the main one (a million rows take seconds of
// processor time, spread over up to four threads of its own); immutable
// afterwards, so any number of threads may query one index while another
// one is being built.  A query of a million rows takes milliseconds.
//
// Its memory follows the names' own size, whatever they hold: each path is
// folded once (the search reads the folded paths where they were made), a
// folder is found by its names one after another, and a folder the listing
// only implies is kept as a piece of a path, its row made only when a view
// shows it.  So paths of 60 KB or thousands of levels cost no more than
// their bytes and a few dozen bytes per folder.
class CatalogIndex : public std::enable_shared_from_this<CatalogIndex> {
public:
    using Entries = std::vector<ArchiveEntry>;

    // Null when stop was set before the index was complete.
    static std::shared_ptr<const CatalogIndex> build(std::shared_ptr<const Entries> entries,
                                                     const std::atomic<bool>* stop = nullptr);
    // Over entries the caller keeps alive and unchanged while the index and
    // its views are in use.
    static std::shared_ptr<const CatalogIndex> borrow(const Entries& entries);

    const Entries& entries() const { return *entries_; }
    // Entries that are not directories (the whole archive).
    std::size_t fileCount() const { return fileCount_; }

    // The children of folder ("" is the top level): listed and made-up
    // folders first, then files; empty for a folder nobody lists.
    CatalogView folder(std::string_view folder) const;
    // Every row whose path contains text, case- and diacritic-insensitive,
    // from the whole archive.  Null when stop was set meanwhile.
    std::optional<CatalogView> search(std::string_view text, const std::atomic<bool>* stop = nullptr) const;
    // search(text) when text is not empty, else folder(folder).
    CatalogView rows(std::string_view folder, std::string_view text) const;

    struct Private;
    explicit CatalogIndex(Private);

private:
    friend class CatalogView;
    class Builder;

    // A folder: its path as the listing spells it (the first path that
    // shows it up to `end`, without the final "/") and its stretch of folderRows_.
    struct Folder {
        std::uint32_t first = 0;
        std::uint32_t end = 0;
        std::uint32_t rowsBegin = 0;
        std::uint32_t rowsEnd = 0;
    };
    // A folder by the folder that holds it and its own name.
    struct Child {
        std::uint32_t parent;
        std::string_view name;
        bool operator==(const Child&) const = default;
    };
    struct ChildHash {
        std::size_t operator()(const Child& child) const noexcept {
            return std::hash<std::string_view>{}(child.name) ^
                   (std::size_t{child.parent} * 0x9E3779B97F4A7C15ULL);
        }
    };

    std::shared_ptr<const Entries> entries_;
    std::vector<Folder> folders_;                                  // by folder number; 0 is the top level
    std::unordered_map<Child, std::uint32_t, ChildHash> children_; // folder numbers
    // Every folder's rows, in order, one after the other: an entry's
    // position, or entries().size() plus the number of a made-up folder.
    std::vector<std::uint32_t> folderRows_;
    std::vector<std::uint32_t> searchOrder_; // every entry, in order
    std::vector<std::uint32_t> searchRank_;  // each entry's place in searchOrder_
    std::vector<FoldedPaths> keys_;          // the folded paths in the entries' order, in parts
    std::size_t keyPartSize_ = 1;
    std::size_t fileCount_ = 0;
};

} // namespace loomia
