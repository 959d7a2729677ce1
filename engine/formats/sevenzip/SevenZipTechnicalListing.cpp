// 7-Zip's technical listing ("7zz l -slt"): records of "Key = Value" lines,
// ended by an empty line, and 7-Zip's messages in between.
#include "engine/formats/sevenzip/SevenZipTechnicalListing.h"

#include <algorithm>
#include <cstdint>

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

bool containsIgnoringAsciiCase(std::string_view text, std::string_view lowerWord) {
    return std::search(text.begin(), text.end(), lowerWord.begin(), lowerWord.end(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           }) != text.end();
}

bool complainsAboutPassword(std::string_view line) {
    return containsIgnoringAsciiCase(line, "wrong password") ||
           containsIgnoringAsciiCase(line, "encrypted archive");
}

} // namespace

void SevenZipTechnicalListing::take(std::string_view piece, std::string& kept) {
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

void SevenZipTechnicalListing::end(std::string& kept) {
    if (!pending_.empty()) {
        line(pending_, pending_, kept);
        pending_.clear();
    }
    recordEnd();
}

std::size_t SevenZipTechnicalListing::lines(std::string_view text, std::string& kept) {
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

void SevenZipTechnicalListing::keep(std::string_view withEnd, std::string& kept) {
    if (kept.size() + withEnd.size() <= keptLimit) {
        kept.append(withEnd);
    }
}

void SevenZipTechnicalListing::line(std::string_view text, std::string_view withEnd, std::string& kept) {
    passwordComplaint_ = passwordComplaint_ || complainsAboutPassword(text);
    if (text == "--" || text == "----------") {
        // The archive's own record follows the first, the entries the second.
        part_ = text == "--" && !recordsSeen_ ? Part::archive : Part::entries;
        return;
    }
    const std::size_t separator = text.find(" = ");
    if (part_ == Part::preamble) {
        if (separator != std::string_view::npos) {
            part_ = Part::entries; // "-ba": the records start at once
        } else if (text.find("ERROR") != std::string_view::npos && !text.starts_with("Listing archive: ")) {
            part_ = Part::entries;
            keep(withEnd, kept);
            return;
        } else {
            return; // the banner, the scan and the prompt for a password
        }
    }
    if (text.empty()) {
        if (part_ == Part::entries) {
            recordEnd();
        }
        return;
    }
    if (separator == std::string_view::npos) {
        keep(withEnd, kept);
        return;
    }
    if (part_ == Part::entries) {
        recordsSeen_ = true;
        field(text.substr(0, separator), text.substr(separator + 3));
    }
}

} // namespace loomia
