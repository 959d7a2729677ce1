// The 7-Zip technical listing ("7zz l -slt -ba"): records of "Key = Value"
// lines, ended by an empty line or by the next "Path" line.
#include "engine/formats/sevenzip/SevenZipListing.h"

#include "engine/catalog/ArchiveCatalog.h"

#include <charconv>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace loomia {

namespace {

// Length of the line end at text[i] (LF, VT, FF, CR, NEL, LS, PS; each one
// ends a line by itself, so CR LF leaves an empty line between), else 0.
std::size_t lineEndAt(std::string_view text, std::size_t i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte >= 0x0A && byte <= 0x0D) {
        return 1;
    }
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<std::uint8_t>(text[i + 1]) == 0x85) {
        return 2;
    }
    if (byte == 0xE2 && i + 2 < text.size() && static_cast<std::uint8_t>(text[i + 1]) == 0x80 &&
        (static_cast<std::uint8_t>(text[i + 2]) & 0xFE) == 0xA8) {
        return 3;
    }
    return 0;
}

// Index of the next line end at or after from, or text.size().  Sixteen
// bytes at a time where the processor allows: only bytes 0x0A-0x0D and
// non-ASCII bytes can start a line end, and a listing is mostly neither.
std::size_t findLineEnd(std::string_view text, std::size_t from, std::size_t& length) {
    const char* data = text.data();
    std::size_t i = from;
    const std::size_t size = text.size();
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(0x0A);
    const __m128i span = _mm_set1_epi8(0x0D - 0x0A);
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i offset = _mm_sub_epi8(block, first);
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, block)));
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if ((length = lineEndAt(text, at)) != 0) {
                return at;
            }
        }
    }
#endif
    for (; i < size; ++i) {
        if ((length = lineEndAt(text, i)) != 0) {
            return i;
        }
    }
    length = 0;
    return size;
}

std::optional<std::uint64_t> parseSize(std::string_view text) {
    std::uint64_t value = 0;
    if (text.empty()) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

void SevenZipListing::take(std::string_view piece, std::string& kept) {
    if (!pending_.empty()) {
        // Complete the waiting line first.  A line end found in the piece
        // alone is one in the joined text too (the bytes of a multi-byte line
        // end never include those of a one-byte one), and the join may reveal
        // a line end cut in two.
        std::size_t length = 0;
        const std::size_t end = findLineEnd(piece, 0, length);
        const std::size_t upTo = length == 0 ? piece.size() : end + length;
        pending_.append(piece.substr(0, upTo));
        pending_.erase(0, lines(pending_, kept));
        piece.remove_prefix(upTo);
        if (piece.empty()) {
            return;
        }
    }
    pending_.assign(piece.substr(lines(piece, kept)));
}

void SevenZipListing::end(std::string& kept) {
    if (!pending_.empty()) {
        line(pending_, pending_, kept);
        pending_.clear();
    }
    flush();
}

std::size_t SevenZipListing::lines(std::string_view text, std::string& kept) {
    std::size_t start = 0;
    while (true) {
        std::size_t length = 0;
        const std::size_t end = findLineEnd(text, start, length);
        if (length == 0) {
            return start;
        }
        line(text.substr(start, end - start), text.substr(start, end + length - start), kept);
        start = end + length;
    }
}

void SevenZipListing::line(std::string_view text, std::string_view withEnd, std::string& kept) {
    if (text.empty()) {
        flush();
        return;
    }
    const std::size_t separator = text.find(" = ");
    if (separator == std::string_view::npos) {
        kept.append(withEnd);
        return;
    }
    const std::string_view key = text.substr(0, separator);
    const std::string_view value = text.substr(separator + 3);
    if (key == "Path") {
        if (record_.hasPath) {
            flush();
        }
        record_.hasPath = true;
        record_.path.assign(value);
    } else if (key == "Folder") {
        record_.folderPlus = value == "+";
    } else if (key == "Attributes") {
        record_.attributesD = value.find('D') != std::string_view::npos;
    } else if (key == "Mode") {
        record_.modeD = value.starts_with('d');
    } else if (key == "Size") {
        record_.size = parseSize(value);
    } else if (key == "Modified") {
        record_.modified.assign(value);
    }
}

void SevenZipListing::flush() {
    if (record_.hasPath && !record_.path.empty()) {
        form();
    }
    record_ = Record{};
}

void SevenZipListing::form() {
    const bool isDirectory = record_.folderPlus || record_.attributesD || record_.modeD;
    char number[32] = "entry-";
    const auto [numberEnd, error] = std::to_chars(number + 6, number + sizeof number, rows_.size());
    static_cast<void>(error);
    rows_.emplace_back(std::move(record_.path), isDirectory, isDirectory ? std::nullopt : record_.size,
                       std::move(record_.modified), std::string(number, numberEnd));
    // Dropped rows take no number: the next kept row reuses it.
    if (rows_.back().path.empty() || rows_.back().path == ".") {
        rows_.pop_back();
    }
}

void SevenZipListing::reserve(std::size_t rows) {
    try {
        rows_.reserve(rows);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

std::vector<ArchiveEntry> SevenZipListing::takeRows() {
    if (rows_.capacity() / 2 > rows_.size()) {
        rows_.shrink_to_fit();
    }
    return std::move(rows_);
}

namespace ArchiveCatalog {

// An upper bound of the rows: sized once, the row list never holds two
// copies of itself while it grows (a million rows are 120 MB).
std::size_t countPathLines(std::string_view output) {
    std::size_t count = 0;
    for (std::size_t at = output.find("Path = "); at != std::string_view::npos;
         at = output.find("Path = ", at + 7)) {
        ++count;
    }
    return count;
}

std::vector<ArchiveEntry> parseSevenZip(std::string_view output) {
    SevenZipListing listing;
    listing.reserve(countPathLines(output));
    std::string kept;
    listing.take(output, kept);
    listing.end(kept);
    return listing.takeRows();
}

} // namespace ArchiveCatalog

} // namespace loomia
