/*
 * Checks, repairs, trims and encodes UTF-8 text held as raw bytes. isValidUtf8 first tries the
 * isAscii fast path and only walks multi-byte sequences through validSequence when some byte has
 * its high bit set. repairUtf8Into builds on that check: valid input is copied whole, and
 * otherwise each maximal invalid subpart becomes one U+FFFD. trimWhitespace strips ASCII ends
 * directly and consults the isSpaceAt table only when an end byte is non-ASCII.
 */
#include "engine/text/Utf8.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace loomia {

namespace {

// The UTF-8 bytes of U+FFFD, written for each invalid subpart.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the valid sequence at text[i], or 0 with `consumed` set to the
// length of the maximal invalid subpart to replace.
std::size_t validSequence(std::string_view text, std::size_t i, std::size_t& consumed) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    std::size_t need = 0;
    // lo and hi bound only the first continuation byte. E0 starts at A0 to reject overlong
    // three-byte forms, ED stops at 9F to reject surrogates, F0 starts at 90 to reject overlong
    // four-byte forms, and F4 stops at 8F to stay at or below U+10FFFF.
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        if (lead == 0xE0) {
            lo = 0xA0;
        } else if (lead == 0xED) {
            hi = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) {
            lo = 0x90;
        } else if (lead == 0xF4) {
            hi = 0x8F;
        }
    } else {
        // C0, C1, F5 to FF and a stray continuation byte can never start a sequence, so each one
        // is replaced on its own.
        consumed = 1;
        return 0;
    }
    std::size_t k = 1;
    for (; k <= need; ++k) {
        // Running off the end counts like a bad byte, so a truncated sequence at the end becomes
        // one replacement.
        if (i + k >= text.size()) {
            break;
        }
        const std::uint8_t b = byte(i + k);
        const std::uint8_t low = k == 1 ? lo : 0x80;
        const std::uint8_t high = k == 1 ? hi : 0xBF;
        if (b < low || b > high) {
            break;
        }
    }
    if (k == need + 1) {
        return need + 1;
    }
    // For example, E2 82 41 fails at k = 2, so consumed is 2: E2 82 become a single U+FFFD and the
    // 41 is scanned again as ASCII.
    consumed = k;
    return 0;
}

} // namespace

bool isAscii(std::string_view bytes) {
    std::size_t i = 0;
#ifdef __SSE2__
    // Four unaligned 16-byte loads are ORed together, and movemask gathers the top bit of every
    // byte, so a nonzero mask means some byte in the 64 is 0x80 or above.
    for (; i + 64 <= bytes.size(); i += 64) {
        const auto* p = reinterpret_cast<const __m128i*>(bytes.data() + i);
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                         _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
        if (_mm_movemask_epi8(any) != 0) {
            return false;
        }
    }
#endif
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        // The mask tests the high bit of each of the eight bytes at once.
        if (word & 0x8080808080808080ULL) {
            return false;
        }
    }
    for (; i < bytes.size(); ++i) {
        if (static_cast<std::uint8_t>(bytes[i]) & 0x80) {
            return false;
        }
    }
    return true;
}

namespace {

inline bool isSpaceAt(std::string_view text, std::size_t i, std::size_t& length) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (c < 0x80) {
        length = 1;
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    }
    static constexpr std::string_view spaces[] = {
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
        "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
        "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    // Every multi-byte entry in the table starts at C2 or above, so a smaller lead byte is
    // rejected without the search.
    if (c < 0xC2) {
        return false;
    }
    for (std::string_view space : spaces) {
        if (text.substr(i, space.size()) == space) {
            length = space.size();
            return true;
        }
    }
    return false;
}

} // namespace

bool isValidUtf8(std::string_view bytes) {
    // All-ASCII input is valid, and this check is cheaper than walking the sequences.
    if (isAscii(bytes)) {
        return true;
    }
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t consumed = 0;
        const std::size_t length = validSequence(bytes, i, consumed);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

void repairUtf8Into(std::string_view bytes, std::string& out) {
    if (isValidUtf8(bytes)) {
        out.assign(bytes);
        return;
    }
    out.clear();
    // The extra room allows for growth, because a one-byte invalid subpart turns into three
    // replacement bytes.
    out.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
            out.push_back(bytes[i]);
            ++i;
            continue;
        }
        std::size_t consumed = 0;
        const std::size_t length = validSequence(bytes, i, consumed);
        if (length > 0) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out.append(replacement);
            i += consumed;
        }
    }
}

std::string repairUtf8(std::string_view bytes) {
    std::string out;
    repairUtf8Into(bytes, out);
    return out;
}

std::string_view trimWhitespace(std::string_view text) {
    // Plain ASCII ends are by far the most common: decide them without the
    // Unicode table.
    const auto plainEnd = [](char c) {
        const auto u = static_cast<std::uint8_t>(c);
        return u < 0x80 && u != ' ' && (u < 0x09 || u > 0x0D);
    };
    std::size_t first = 0;
    std::size_t stop = text.size();
    // Each loop stops at the first byte that is either ASCII non-space or non-ASCII.
    while (first < stop && !plainEnd(text[first]) && static_cast<std::uint8_t>(text[first]) < 0x80) {
        ++first;
    }
    while (stop > first && !plainEnd(text[stop - 1]) && static_cast<std::uint8_t>(text[stop - 1]) < 0x80) {
        --stop;
    }
    // If both remaining ends are ASCII non-space, the result is final. Otherwise at least one end
    // is non-ASCII, and the Unicode table must decide.
    if (first == stop || (plainEnd(text[first]) && plainEnd(text[stop - 1]))) {
        return text.substr(first, stop - first);
    }
    text = text.substr(first, stop - first);
    std::size_t begin = 0;
    std::size_t length = 0;
    while (begin < text.size() && isSpaceAt(text, begin, length)) {
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        // The space must end exactly at end. This stops a broken tail from being taken for part of
        // a space sequence found at an earlier lead byte.
        if (!isSpaceAt(text, start, length) || start + length != end) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

// Counts characters by stepping back over continuation bytes to each lead byte. For "aé" (61 C3
// A9) and count 1, start goes 3→2, then skips A9 to 1, giving "é". A count of 0 gives the empty
// view, and a count larger than the text gives the whole text.
std::string_view lastCharacters(std::string_view text, std::size_t count) {
    std::size_t start = text.size();
    while (count > 0 && start > 0) {
        --start;
        while (start > 0 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        --count;
    }
    return text.substr(start);
}

// Picks the encoded length only from the size of code. Every value of 0x10000 or more takes the
// four-byte branch.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace loomia
