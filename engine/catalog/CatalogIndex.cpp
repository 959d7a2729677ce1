// The browser's rows of one listing, worked out once.  Every query then
// costs a binary search (a folder) or one pass over the folded paths (a
// search), and answers with positions into the index instead of copies.
#include "engine/catalog/CatalogIndex.h"

#include "engine/catalog/CatalogOrder.h"
#include "engine/text/TextCollation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace loomia {

struct CatalogIndex::Private {};

CatalogIndex::CatalogIndex(Private) {}

namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t topLevel = 0;

bool stopped(const std::atomic<bool>* stop) {
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// A folder as the listing shows it: implied by the paths below it, listed
// with a row of its own, or both.
struct FolderNode {
    std::string_view path;
    std::uint32_t parent; // topLevel, another node, or none: no folder shows it
    std::uint32_t first;  // the first entry that shows it: its place among equal names
    std::uint32_t row = none;
    std::uint32_t folderCount = 0;
    std::uint32_t fileCount = 0;
};

// The folders of a listing and the folder each entry sits in.  A listing
// keeps a folder's rows together, so only the part of a path after what it
// shares with the previous path is looked up.
struct FolderScan {
    std::vector<FolderNode> nodes{FolderNode{{}, none, 0}};
    std::vector<std::uint32_t> parentOf; // per entry; none for a folder row or one nobody shows

    bool run(const CatalogIndex::Entries& entries, const std::atomic<bool>* stop) {
        std::unordered_map<std::string_view, std::uint32_t> byPath;
        parentOf.assign(entries.size(), none);
        // The folders of the current path: the position of the "/" after
        // each, and its node.
        std::vector<std::pair<std::size_t, std::uint32_t>> chain;
        std::string_view previous;
        // A child of the folder ending at the chain's last "/"; a "/" at
        // the very start ends a folder with an empty name that no folder
        // view can be asked for.
        const auto parentHere = [&chain] {
            return chain.empty() ? topLevel : chain.back().first == 0 ? none : chain.back().second;
        };
        const auto nodeFor = [&](std::string_view path, std::uint32_t entry) {
            const auto [it, inserted] = byPath.try_emplace(path, static_cast<std::uint32_t>(nodes.size()));
            if (inserted) {
                nodes.push_back(FolderNode{path, parentHere(), entry});
            }
            return it->second;
        };
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            if (i % 65536 == 0 && stopped(stop)) {
                return false;
            }
            const std::string_view path = entries[i].path;
            const std::size_t shared = static_cast<std::size_t>(
                std::mismatch(path.begin(), path.begin() + std::min(path.size(), previous.size()),
                              previous.begin())
                    .first -
                path.begin());
            while (!chain.empty() && chain.back().first >= shared) {
                chain.pop_back();
            }
            for (std::size_t slash = path.find('/', shared); slash != std::string_view::npos;
                 slash = path.find('/', slash + 1)) {
                const std::uint32_t node = nodeFor(path.substr(0, slash), i);
                chain.emplace_back(slash, node);
            }
            previous = path;
            if (path.empty() || path.back() == '/') {
                continue; // shown by no folder (only rows not made by the entry constructor end in "/")
            }
            if (entries[i].isDirectory) {
                // Of two rows for the same folder the later one stands.
                nodes[nodeFor(path, i)].row = i;
            } else {
                parentOf[i] = parentHere();
            }
        }
        return true;
    }
};

std::uint32_t narrow(std::size_t value) {
    if (value >= none) {
        throw std::length_error("Archive listing too large for the catalog index");
    }
    return static_cast<std::uint32_t>(value);
}

// Listings smaller than this are indexed on the caller's thread alone:
// starting threads would cost more than the work they share.
constexpr std::size_t parallelFrom = 65536;

// Runs work(0) ... work(parts - 1) at the same time, and passes on the
// first failure once all have ended.
void inParallel(std::size_t parts, const std::function<void(std::size_t)>& work) {
    std::vector<std::exception_ptr> failures(parts);
    const auto guarded = [&](std::size_t part) {
        try {
            work(part);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads;
        for (std::size_t part = 1; part < parts; ++part) {
            threads.emplace_back(guarded, part);
        }
        guarded(0);
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

// The entries' folded paths and the entries in search order.  Folding and
// sorting a million paths takes seconds on one core, so big listings are
// split into a few parts that are folded and sorted at once, then merged.
struct EntryOrder {
    std::vector<FoldedPaths> parts;
    std::size_t partSize = 1;
    std::vector<CatalogSortItem> sorted;

    std::string_view key(std::uint32_t i) const { return parts[i / partSize][i % partSize]; }

    bool run(const CatalogIndex::Entries& list, const std::atomic<bool>* stop) {
        const std::size_t count = list.size();
        const std::size_t partCount =
            count < parallelFrom ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
        partSize = std::max<std::size_t>(1, (count + partCount - 1) / partCount);
        parts.resize(partCount);
        std::vector<std::vector<CatalogSortItem>> runs(partCount);
        inParallel(partCount, [&](std::size_t part) {
            const std::size_t begin = std::min(count, part * partSize);
            const std::size_t end = std::min(count, begin + partSize);
            FoldedPaths& keys = parts[part];
            keys.starts.reserve(end - begin + 1);
            for (std::size_t i = begin; i < end; ++i) {
                if ((i - begin) % 65536 == 0 && stopped(stop)) {
                    return;
                }
                keys.add(list[i].path);
            }
            std::vector<CatalogSortItem>& run = runs[part];
            run.reserve(end - begin);
            for (std::size_t i = begin; i < end; ++i) {
                const std::string_view key = keys[i - begin];
                const auto position = static_cast<std::uint32_t>(i);
                run.push_back({key.data(), static_cast<std::uint32_t>(key.size()), position, position,
                               list[i].isDirectory});
            }
            std::sort(run.begin(), run.end(), inBrowserOrder);
        });
        while (runs.size() > 1 && !stopped(stop)) {
            std::vector<std::vector<CatalogSortItem>> merged((runs.size() + 1) / 2);
            inParallel(merged.size(), [&](std::size_t k) {
                std::vector<CatalogSortItem>& first = runs[2 * k];
                if (2 * k + 1 == runs.size()) {
                    merged[k] = std::move(first);
                    return;
                }
                std::vector<CatalogSortItem>& second = runs[2 * k + 1];
                merged[k].resize(first.size() + second.size());
                std::merge(first.begin(), first.end(), second.begin(), second.end(), merged[k].begin(),
                           inBrowserOrder);
                first = {};
                second = {};
            });
            runs = std::move(merged);
        }
        if (stopped(stop)) {
            return false;
        }
        sorted = std::move(runs.front());
        return true;
    }
};

} // namespace

std::shared_ptr<const CatalogIndex> CatalogIndex::borrow(const Entries& entries) {
    // Aliasing an empty owner: the index points at entries but owns nothing.
    return build(std::shared_ptr<const Entries>(std::shared_ptr<const Entries>(), &entries));
}

// The steps of build() that fill the index's own members.
class CatalogIndex::Builder {
public:
    // Rows for folders the listing only implies, under their path as the
    // prefix spells it; returns their folded paths.
    static FoldedPaths addMadeUpFolders(CatalogIndex& index, std::vector<FolderNode>& nodes,
                                        std::uint32_t count) {
        FoldedPaths madeUpKeys;
        for (std::size_t n = 1; n < nodes.size(); ++n) {
            FolderNode& node = nodes[n];
            if (node.row == none && node.parent != none) {
                const std::string path(node.path);
                index.madeUp_.emplace_back(path, true, std::nullopt, std::string(), "folder-" + path);
                madeUpKeys.add(index.madeUp_.back().path);
                node.row = narrow(count + index.madeUp_.size() - 1);
            }
        }
        narrow(count + index.madeUp_.size());
        return madeUpKeys;
    }

    // All entries in search order, each with its folded path.
    static void fillSearchOrder(CatalogIndex& index, const EntryOrder& order, std::uint32_t count) {
        std::size_t keyBytes = 0;
        for (const FoldedPaths& part : order.parts) {
            keyBytes += part.bytes.size();
        }
        index.searchOrder_.reserve(count);
        index.searchStarts_.reserve(count + 1);
        index.searchKeys_.reserve(keyBytes + count);
        for (const CatalogSortItem& sorted : order.sorted) {
            index.searchOrder_.push_back(sorted.position);
            index.searchStarts_.push_back(index.searchKeys_.size());
            index.searchKeys_.append(sorted.keyView());
            index.searchKeys_.push_back('\0'); // no folded character is NUL
        }
        index.searchStarts_.push_back(index.searchKeys_.size());
    }

    // Each folder's rows in one stretch of folderRows_, folders (in the
    // order of folderItems), then files (in search order); then the folders
    // by their path's bytes, for finding the one asked for.  The empty path
    // belongs to the top level.
    static void fillFolders(CatalogIndex& index, const std::vector<FolderNode>& nodes,
                            const std::vector<CatalogSortItem>& folderItems,
                            const std::vector<std::uint32_t>& parentOf) {
        std::vector<std::uint32_t> nextFolder(nodes.size());
        std::vector<std::uint32_t> nextFile(nodes.size());
        std::uint32_t at = 0;
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            nextFolder[n] = at;
            nextFile[n] = at + nodes[n].folderCount;
            at += nodes[n].folderCount + nodes[n].fileCount;
        }
        index.folderRows_.resize(at);
        for (const CatalogSortItem& folder : folderItems) {
            const FolderNode& node = nodes[folder.position];
            index.folderRows_[nextFolder[node.parent]++] = node.row;
        }
        for (const std::uint32_t i : index.searchOrder_) {
            if (parentOf[i] != none) {
                index.folderRows_[nextFile[parentOf[i]]++] = i;
            }
        }

        const auto stretch = [&](std::uint32_t n) {
            const std::uint32_t begin = nextFolder[n] - nodes[n].folderCount;
            return Folder{nodes[n].path, begin, begin + nodes[n].folderCount + nodes[n].fileCount};
        };
        index.top_ = stretch(topLevel);
        for (std::uint32_t n = 1; n < nodes.size(); ++n) {
            if (!nodes[n].path.empty()) {
                index.folders_.push_back(stretch(n));
            }
        }
        std::sort(index.folders_.begin(), index.folders_.end(),
                  [](const Folder& a, const Folder& b) { return a.path < b.path; });
    }
};

namespace {

// The folders each folder shows, in order; among equal names the one the
// listing shows first comes first.  Counts every folder's folders and files.
std::vector<CatalogSortItem> childFolders(std::vector<FolderNode>& nodes,
                                          const std::vector<std::uint32_t>& parentOf, const EntryOrder& order,
                                          const FoldedPaths& madeUpKeys, std::uint32_t count) {
    std::vector<CatalogSortItem> folderItems;
    for (std::uint32_t n = 1; n < nodes.size(); ++n) {
        if (nodes[n].parent != none) {
            const std::uint32_t row = nodes[n].row;
            const std::string_view key = row < count ? order.key(row) : madeUpKeys[row - count];
            folderItems.push_back(
                {key.data(), static_cast<std::uint32_t>(key.size()), nodes[n].first, n, true});
            ++nodes[nodes[n].parent].folderCount;
        }
    }
    std::sort(folderItems.begin(), folderItems.end(), inBrowserOrder);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (parentOf[i] != none) {
            ++nodes[parentOf[i]].fileCount;
        }
    }
    return folderItems;
}

// Where in needle the byte is that occurs least often in (the start of) keys.
std::size_t rarestByte(std::string_view needle, std::string_view keys) {
    std::size_t anchor = 0;
    if (needle.size() > 1) {
        std::array<std::size_t, 256> frequency{};
        for (const unsigned char byte : keys.substr(0, std::min<std::size_t>(keys.size(), 1 << 16))) {
            ++frequency[byte];
        }
        for (std::size_t i = 1; i < needle.size(); ++i) {
            if (frequency[static_cast<unsigned char>(needle[i])] <
                frequency[static_cast<unsigned char>(needle[anchor])]) {
                anchor = i;
            }
        }
    }
    return anchor;
}

} // namespace

std::shared_ptr<const CatalogIndex> CatalogIndex::build(std::shared_ptr<const Entries> entries,
                                                        const std::atomic<bool>* stop) {
    const Entries& list = *entries;
    const std::uint32_t count = narrow(list.size());
    auto index = std::make_shared<CatalogIndex>(Private{});
    index->entries_ = std::move(entries);

    // The folders and the order of the entries do not depend on each other.
    FolderScan scan;
    EntryOrder order;
    bool complete[2] = {false, false};
    const auto half = [&](std::size_t part) {
        complete[part] = part == 0 ? order.run(list, stop) : scan.run(list, stop);
    };
    if (count < parallelFrom) {
        half(0);
        half(1);
    } else {
        inParallel(2, half);
    }
    if (!complete[0] || !complete[1]) {
        return nullptr;
    }
    const FoldedPaths madeUpKeys = Builder::addMadeUpFolders(*index, scan.nodes, count);
    for (const ArchiveEntry& entry : list) {
        index->fileCount_ += entry.isDirectory ? 0 : 1;
    }
    // The files among the entries in search order are also in the order of
    // their folders.
    Builder::fillSearchOrder(*index, order, count);
    const std::vector<CatalogSortItem> folderItems =
        childFolders(scan.nodes, scan.parentOf, order, madeUpKeys, count);
    Builder::fillFolders(*index, scan.nodes, folderItems, scan.parentOf);
    return index;
}

CatalogView CatalogIndex::folder(std::string_view folder) const {
    const Folder* found = &top_;
    if (!folder.empty()) {
        const auto it =
            std::lower_bound(folders_.begin(), folders_.end(), folder,
                             [](const Folder& a, std::string_view path) { return a.path < path; });
        if (it == folders_.end() || it->path != folder) {
            return CatalogView(shared_from_this(), {});
        }
        found = &*it;
    }
    return CatalogView(shared_from_this(), std::span<const std::uint32_t>(folderRows_)
                                               .subspan(found->rowsBegin, found->rowsEnd - found->rowsBegin));
}

std::optional<CatalogView> CatalogIndex::search(std::string_view text, const std::atomic<bool>* stop) const {
    const std::string needle = collationKey(text);
    auto found = std::make_shared<std::vector<std::uint32_t>>();
    const std::string_view keys = searchKeys_;
    const std::size_t rows = searchOrder_.size();
    // Look for the needle's rarest byte with memchr and compare the rest
    // only there: most bytes of the folded paths are skipped at memory speed.
    const std::size_t anchor = rarestByte(needle, keys);
    // In pieces of about 256 KiB, so a stop request is seen soon.
    constexpr std::size_t piece = 1 << 18;
    std::size_t row = 0;
    while (row < rows) {
        if (stopped(stop)) {
            return std::nullopt;
        }
        const std::size_t pieceEnd = std::min(keys.size(), searchStarts_[row] + piece);
        // The piece ends with a whole row: a match never spans the "\0" between rows.
        const std::size_t lastRow = static_cast<std::size_t>(
            std::lower_bound(searchStarts_.begin() + static_cast<std::ptrdiff_t>(row) + 1,
                             searchStarts_.end(), pieceEnd) -
            searchStarts_.begin());
        const std::size_t endRow = std::min(lastRow, rows);
        const char* const end = keys.data() + searchStarts_[endRow];
        if (needle.empty()) {
            for (; row < endRow; ++row) {
                found->push_back(searchOrder_[row]);
            }
            continue;
        }
        const char* from = keys.data() + searchStarts_[row] + anchor;
        while (from < end) {
            const void* hit = std::memchr(from, needle[anchor], static_cast<std::size_t>(end - from));
            if (hit == nullptr) {
                break;
            }
            const char* const start = static_cast<const char*>(hit) - anchor;
            if (static_cast<std::size_t>(end - start) < needle.size() ||
                std::memcmp(start, needle.data(), needle.size()) != 0) {
                from = static_cast<const char*>(hit) + 1;
                continue;
            }
            const auto offset = static_cast<std::size_t>(start - keys.data());
            while (searchStarts_[row + 1] <= offset) {
                ++row;
            }
            found->push_back(searchOrder_[row]);
            ++row;
            from = keys.data() + searchStarts_[row] + anchor;
        }
        row = endRow;
    }
    const std::span<const std::uint32_t> positions(*found);
    return CatalogView(shared_from_this(), positions, std::move(found));
}

CatalogView CatalogIndex::rows(std::string_view folder, std::string_view text) const {
    if (!text.empty()) {
        return *search(text);
    }
    return this->folder(folder);
}

const ArchiveEntry& CatalogView::operator[](std::size_t row) const {
    return index_->row(positions_[row]);
}

std::optional<std::size_t> CatalogView::find(std::string_view id) const {
    for (std::size_t row = 0; row < positions_.size(); ++row) {
        if ((*this)[row].id == id) {
            return row;
        }
    }
    return std::nullopt;
}

std::vector<ArchiveEntry> CatalogView::copies() const {
    std::vector<ArchiveEntry> rows;
    rows.reserve(positions_.size());
    for (std::size_t row = 0; row < positions_.size(); ++row) {
        rows.push_back((*this)[row]);
    }
    return rows;
}

} // namespace loomia
