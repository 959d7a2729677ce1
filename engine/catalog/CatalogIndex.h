#pragma once

#include "engine/ArchiveEntry.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace loomia {

class CatalogIndex;

// The rows of one folder or one search, in the browser's order: positions
// into an index, not copies.  Cheap to copy and to pass between threads;
// it keeps its index (and so the listing) alive.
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
                std::shared_ptr<const std::vector<std::uint32_t>> owned = nullptr)
        : index_(std::move(index)), positions_(positions), owned_(std::move(owned)) {}

    std::shared_ptr<const CatalogIndex> index_;
    std::span<const std::uint32_t> positions_;
    std::shared_ptr<const std::vector<std::uint32_t>> owned_; // search results
};

// Everything the browser needs to answer ArchiveCatalog::rows for one
// listing without going over the whole listing again: every path folded
// once, the rows of every folder (made-up folder rows included) already in
// order, and all rows in search order with their folded paths side by side.
// Built once per listing, on any thread but the main one (a million rows
// take seconds of processor time, spread over up to four threads of its
// own); immutable afterwards, so any number of threads may query one index
// while another one is being built.  A query of a million rows takes
// milliseconds.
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
    const ArchiveEntry& row(std::uint32_t position) const {
        return position < entries_->size() ? (*entries_)[position] : madeUp_[position - entries_->size()];
    }

    struct Folder {
        std::string_view path; // as the listing spells it, without the final "/"
        std::uint32_t rowsBegin = 0;
        std::uint32_t rowsEnd = 0;
    };

    std::shared_ptr<const Entries> entries_;
    std::vector<ArchiveEntry> madeUp_; // folder rows the listing only implies
    std::vector<Folder> folders_;      // sorted by path bytes; the top level apart
    Folder top_;
    std::vector<std::uint32_t> folderRows_;  // every folder's rows, in order, one after the other
    std::vector<std::uint32_t> searchOrder_; // every entry, in order
    std::string searchKeys_;                 // their folded paths in that order, each followed by "\0"
    std::vector<std::size_t> searchStarts_;  // where each starts in searchKeys_, then its size
    std::size_t fileCount_ = 0;
};

} // namespace loomia
