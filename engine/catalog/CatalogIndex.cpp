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

std::uint32_t narrow(std::size_t value) {
    if (value >= none) {
        throw std::length_error("Archive listing too large for the catalog index");
    }
    return static_cast<std::uint32_t>(value);
}

// A folder as the listing shows it: implied by the paths below it, listed
// with a row of its own, or both.
struct FolderNode {
    std::uint32_t end;     // its path: the first path that shows it, up to here
    std::uint32_t parent;  // topLevel, another node, or none: no folder shows it
    std::uint32_t first;   // the first entry that shows it: its place among equal names
    std::uint32_t ordinal; // how many "/" its path holds
    std::uint32_t row = none;
    std::uint32_t folderCount = 0;
    std::uint32_t fileCount = 0;
};

// The folders of a listing and the folder each entry sits in.  A listing
// keeps a folder's rows together, so only the part of a path after what it
// shares with the previous path is looked up; a folder is looked up by the
// folder that holds it and its own name, never by its whole path, so deep
// paths cost time in their length, not in its square.
template <class Children> struct FolderScan {
    std::vector<FolderNode> nodes{FolderNode{{}, none, 0, 0}};
    std::vector<std::uint32_t> parentOf; // per entry; none for a folder row or one nobody shows

    bool run(const CatalogIndex::Entries& entries, Children& children, const std::atomic<bool>* stop) {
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
        // The folder whose path is path[0, end), found under the chain's last folder.
        const auto nodeFor = [&](std::string_view path, std::size_t end, std::uint32_t entry) {
            const std::size_t nameStart = chain.empty() ? 0 : chain.back().first + 1;
            const std::uint32_t holder = chain.empty() ? topLevel : chain.back().second;
            const auto [it, inserted] = children.try_emplace(
                {holder, path.substr(nameStart, end - nameStart)}, static_cast<std::uint32_t>(nodes.size()));
            if (inserted) {
                nodes.push_back(
                    FolderNode{narrow(end), parentHere(), entry, static_cast<std::uint32_t>(chain.size())});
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
                const std::uint32_t node = nodeFor(path, slash, i);
                chain.emplace_back(slash, node);
            }
            previous = path;
            if (path.empty() || path.back() == '/') {
                continue; // shown by no folder (only rows not made by the entry constructor end in "/")
            }
            if (entries[i].isDirectory) {
                // Of two rows for the same folder the later one stands.
                nodes[nodeFor(path, path.size(), i)].row = i;
            } else {
                parentOf[i] = parentHere();
            }
        }
        return true;
    }
};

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
            // No character folds to more bytes than it has: sized once, the
            // keys never stand twice in memory while they grow.
            std::size_t bytes = 0;
            for (std::size_t i = begin; i < end; ++i) {
                bytes += list[i].path.size();
            }
            keys.bytes.reserve(bytes);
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
    using Scan = FolderScan<std::unordered_map<Child, std::uint32_t, ChildHash>>;

    static bool scan(CatalogIndex& index, Scan& folders, const Entries& list, const std::atomic<bool>* stop) {
        return folders.run(list, index.children_, stop);
    }

    // Folders the listing only implies get no row of their own here: their
    // place in folderRows_ holds count plus their number, and a view makes
    // the row.  Every folder is sorted among its siblings by its own name's
    // folded key: for a made-up folder the piece of its first path's key
    // between the "/" before it and the "/" that ends it (folding works
    // character by character, and "/" has a weight of its own), for a listed
    // one the end of its row's key.  So nothing is folded twice, and deep
    // paths are never compared from their start.
    static std::vector<std::string_view> folderNames(std::vector<FolderNode>& nodes, const EntryOrder& order,
                                                     std::uint32_t count) {
        narrow(count + nodes.size());
        const char slash = collationKey("/").front();
        std::vector<std::string_view> names(nodes.size());
        std::uint32_t entry = none;
        std::size_t at = 0;
        std::size_t nameStart = 0;
        std::uint32_t slashes = 0;
        for (std::uint32_t n = 1; n < nodes.size(); ++n) {
            FolderNode& node = nodes[n];
            if (node.parent == none) {
                continue;
            }
            if (node.row != none) {
                const std::string_view key = order.key(node.row);
                const std::size_t last = key.rfind(slash);
                names[n] = last == std::string_view::npos ? key : key.substr(last + 1);
                continue;
            }
            node.row = count + n;
            const std::string_view key = order.key(node.first);
            if (node.first != entry) {
                entry = node.first;
                at = 0;
                nameStart = 0;
                slashes = 0;
            }
            while (at < key.size() && !(key[at] == slash && slashes == node.ordinal)) {
                if (key[at] == slash) {
                    ++slashes;
                    nameStart = at + 1;
                }
                ++at;
            }
            names[n] = key.substr(nameStart, at - nameStart);
        }
        return names;
    }

    // All entries in search order, and each entry's place in it.
    static void fillSearchOrder(CatalogIndex& index, EntryOrder& order, std::uint32_t count) {
        index.searchOrder_.reserve(count);
        index.searchRank_.resize(count);
        for (const CatalogSortItem& sorted : order.sorted) {
            index.searchRank_[sorted.position] = static_cast<std::uint32_t>(index.searchOrder_.size());
            index.searchOrder_.push_back(sorted.position);
        }
        order.sorted = {};
    }

    // Each folder's rows in one stretch of folderRows_, folders (in the
    // order of folderItems), then files (in search order).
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
        index.folders_.reserve(nodes.size());
        for (std::uint32_t n = 0; n < nodes.size(); ++n) {
            const std::uint32_t begin = nextFolder[n] - nodes[n].folderCount;
            index.folders_.push_back(Folder{nodes[n].first, nodes[n].end, begin,
                                            begin + nodes[n].folderCount + nodes[n].fileCount});
        }
    }
};

namespace {

// The folders each folder shows, in order: by their folder, then by name;
// among equal names the one the listing shows first comes first.  Counts
// every folder's folders and files.
std::vector<CatalogSortItem> childFolders(std::vector<FolderNode>& nodes,
                                          const std::vector<std::uint32_t>& parentOf,
                                          const std::vector<std::string_view>& names, std::uint32_t count) {
    std::vector<CatalogSortItem> folderItems;
    for (std::uint32_t n = 1; n < nodes.size(); ++n) {
        if (nodes[n].parent != none) {
            folderItems.push_back(
                {names[n].data(), static_cast<std::uint32_t>(names[n].size()), nodes[n].first, n, true});
            ++nodes[nodes[n].parent].folderCount;
        }
    }
    std::sort(folderItems.begin(), folderItems.end(),
              [&nodes](const CatalogSortItem& a, const CatalogSortItem& b) {
                  const std::uint32_t first = nodes[a.position].parent;
                  const std::uint32_t second = nodes[b.position].parent;
                  return first != second ? first < second : inBrowserOrder(a, b);
              });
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
    Builder::Scan scan;
    EntryOrder order;
    bool complete[2] = {false, false};
    const auto half = [&](std::size_t part) {
        complete[part] = part == 0 ? order.run(list, stop) : Builder::scan(*index, scan, list, stop);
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
    for (const ArchiveEntry& entry : list) {
        index->fileCount_ += entry.isDirectory ? 0 : 1;
    }
    const std::vector<CatalogSortItem> folderItems =
        childFolders(scan.nodes, scan.parentOf, Builder::folderNames(scan.nodes, order, count), count);
    // The files among the entries in search order are also in the order of
    // their folders.
    Builder::fillSearchOrder(*index, order, count);
    Builder::fillFolders(*index, scan.nodes, folderItems, scan.parentOf);
    // The folded paths stay where they were made: the search reads them there.
    index->keys_ = std::move(order.parts);
    index->keyPartSize_ = order.partSize;
    return index;
}

CatalogView CatalogIndex::folder(std::string_view folder) const {
    std::uint32_t node = topLevel;
    if (!folder.empty()) {
        // Name by name from the top: a folder is known by its holder and its name.
        for (std::size_t start = 0;;) {
            const std::size_t slash = std::min(folder.find('/', start), folder.size());
            const auto found = children_.find(Child{node, folder.substr(start, slash - start)});
            if (found == children_.end()) {
                return CatalogView(shared_from_this(), {});
            }
            node = found->second;
            if (slash == folder.size()) {
                break;
            }
            start = slash + 1;
        }
    }
    const Folder& found = folders_[node];
    const std::span<const std::uint32_t> rows =
        std::span<const std::uint32_t>(folderRows_).subspan(found.rowsBegin, found.rowsEnd - found.rowsBegin);
    const std::size_t count = entries_->size();
    if (std::none_of(rows.begin(), rows.end(), [count](std::uint32_t row) { return row >= count; })) {
        return CatalogView(shared_from_this(), rows);
    }
    // Rows for the folders this folder shows that the listing only implies,
    // made for this view: their paths are as long as the paths that imply them.
    auto positions = std::make_shared<std::vector<std::uint32_t>>(rows.begin(), rows.end());
    auto madeUp = std::make_shared<std::vector<ArchiveEntry>>();
    for (std::uint32_t& position : *positions) {
        if (position >= count) {
            const Folder& made = folders_[position - count];
            const std::string path = (*entries_)[made.first].path.substr(0, made.end);
            madeUp->emplace_back(path, true, std::nullopt, std::string(), "folder-" + path);
            position = narrow(count + madeUp->size() - 1);
        }
    }
    const std::span<const std::uint32_t> shown(*positions);
    return CatalogView(shared_from_this(), shown, std::move(positions), std::move(madeUp));
}

std::optional<CatalogView> CatalogIndex::search(std::string_view text, const std::atomic<bool>* stop) const {
    const std::string needle = collationKey(text);
    if (needle.empty()) {
        // Every row matches: the search order itself.
        return CatalogView(shared_from_this(), std::span<const std::uint32_t>(searchOrder_));
    }
    // The matches in the entries' order, part after part.  The needle's
    // rarest byte is looked for with memchr and the rest compared only
    // there: most bytes of the folded paths are skipped at memory speed.
    std::vector<std::uint32_t> matches;
    const std::size_t anchor = rarestByte(needle, keys_.empty() ? std::string_view() : keys_.front().bytes);
    // In pieces of about 256 KiB, so a stop request is seen soon.
    constexpr std::size_t piece = 1 << 18;
    for (std::size_t part = 0; part < keys_.size(); ++part) {
        const FoldedPaths& keys = keys_[part];
        const std::size_t rows = keys.starts.size() - 1;
        const char* const bytes = keys.bytes.data();
        std::size_t row = 0;
        while (row < rows) {
            if (stopped(stop)) {
                return std::nullopt;
            }
            const std::size_t pieceEnd = std::min(keys.bytes.size(), keys.starts[row] + piece);
            // The piece ends with a whole row.
            const std::size_t endRow = std::min(
                rows, static_cast<std::size_t>(
                          std::lower_bound(keys.starts.begin() + static_cast<std::ptrdiff_t>(row) + 1,
                                           keys.starts.end(), pieceEnd) -
                          keys.starts.begin()));
            const char* const end = bytes + keys.starts[endRow];
            const char* from = bytes + keys.starts[row] + anchor;
            while (from < end) {
                const void* hit = std::memchr(from, needle[anchor], static_cast<std::size_t>(end - from));
                if (hit == nullptr) {
                    break;
                }
                const char* const start = static_cast<const char*>(hit) - anchor;
                const auto offset = static_cast<std::size_t>(start - bytes);
                while (keys.starts[row + 1] <= offset) {
                    ++row;
                }
                // A match must lie inside one row's key: the keys stand side by side.
                if (offset + needle.size() > keys.starts[row + 1] ||
                    std::memcmp(start, needle.data(), needle.size()) != 0) {
                    from = static_cast<const char*>(hit) + 1;
                    continue;
                }
                matches.push_back(static_cast<std::uint32_t>(part * keyPartSize_ + row));
                ++row;
                from = bytes + keys.starts[row] + anchor;
            }
            row = endRow;
        }
    }
    // In search order: a few matches are sorted by their place, many are
    // picked out of the search order.
    auto found = std::make_shared<std::vector<std::uint32_t>>();
    if (matches.size() * 16 < searchOrder_.size()) {
        std::sort(matches.begin(), matches.end(),
                  [this](std::uint32_t a, std::uint32_t b) { return searchRank_[a] < searchRank_[b]; });
        *found = std::move(matches);
    } else {
        std::vector<bool> matched(searchOrder_.size());
        for (const std::uint32_t entry : matches) {
            matched[entry] = true;
        }
        found->reserve(matches.size());
        for (const std::uint32_t entry : searchOrder_) {
            if (matched[entry]) {
                found->push_back(entry);
            }
        }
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
    const std::uint32_t position = positions_[row];
    const CatalogIndex::Entries& entries = index_->entries();
    return position < entries.size() ? entries[position] : (*madeUp_)[position - entries.size()];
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
