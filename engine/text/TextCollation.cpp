#include "engine/text/TextCollation.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace loomia {

namespace {

// ASCII in the order the file manager sorts it: controls, white space,
// punctuation and symbols, digits, letters (upper case shares the weight of
// lower case).  Every weight is below 0x80, so a folded non-ASCII character,
// kept as UTF-8, always sorts after the letters and never looks like a digit.
constexpr std::string_view asciiOrder =
    "\x01\x02\x03\x04\x05\x06\x07\x08"
    "\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x7F"
    "\t\n\v\f\r "
    "_-,;:!?.'\"()[]{}@*/\\&#%`^+<=>|~$"
    "0123456789"
    "abcdefghijklmnopqrstuvwxyz";

constexpr std::array<std::uint8_t, 128> makeAsciiWeights() {
    std::array<std::uint8_t, 128> weights{};
    weights[0] = 1; // NUL sorts with the controls
    for (std::size_t i = 0; i < asciiOrder.size(); ++i) {
        weights[static_cast<std::uint8_t>(asciiOrder[i])] = static_cast<std::uint8_t>(i + 2);
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        weights[static_cast<std::uint8_t>(c)] = weights[static_cast<std::uint8_t>(c - 'A' + 'a')];
    }
    return weights;
}

constexpr std::array<std::uint8_t, 128> asciiWeights = makeAsciiWeights();
constexpr std::uint8_t zeroWeight = asciiWeights['0'];
constexpr std::uint8_t nineWeight = asciiWeights['9'];
constexpr std::uint8_t spaceWeight = asciiWeights[' '];

constexpr bool isDigitWeight(std::uint8_t weight) {
    return weight >= zeroWeight && weight <= nineWeight;
}

// Base letters of U+00C0 ... U+017F; the empty text keeps the character.
constexpr std::array<std::string_view, 0x180 - 0xC0> makeLatinBases() {
    std::array<std::string_view, 0x180 - 0xC0> bases{};
    auto set = [&bases](char32_t first, char32_t last, std::string_view base) {
        for (char32_t c = first; c <= last; ++c) {
            bases[c - 0xC0] = base;
        }
    };
    // Latin-1 Supplement, both cases.
    for (char32_t offset : {0x00, 0x20}) {
        set(0xC0 + offset, 0xC5 + offset, "a");
        set(0xC6 + offset, 0xC6 + offset, "ae");
        set(0xC7 + offset, 0xC7 + offset, "c");
        set(0xC8 + offset, 0xCB + offset, "e");
        set(0xCC + offset, 0xCF + offset, "i");
        set(0xD0 + offset, 0xD0 + offset, "d");
        set(0xD1 + offset, 0xD1 + offset, "n");
        set(0xD2 + offset, 0xD6 + offset, "o");
        set(0xD8 + offset, 0xD8 + offset, "o");
        set(0xD9 + offset, 0xDC + offset, "u");
        set(0xDD + offset, 0xDD + offset, "y");
        set(0xDE + offset, 0xDE + offset, "th");
    }
    set(0xDF, 0xDF, "ss");
    set(0xFF, 0xFF, "y");
    // Latin Extended-A.
    set(0x100, 0x105, "a");
    set(0x106, 0x10D, "c");
    set(0x10E, 0x111, "d");
    set(0x112, 0x11B, "e");
    set(0x11C, 0x123, "g");
    set(0x124, 0x127, "h");
    set(0x128, 0x131, "i");
    set(0x132, 0x133, "ij");
    set(0x134, 0x135, "j");
    set(0x136, 0x138, "k");
    set(0x139, 0x142, "l");
    set(0x143, 0x14B, "n");
    set(0x14C, 0x151, "o");
    set(0x152, 0x153, "oe");
    set(0x154, 0x159, "r");
    set(0x15A, 0x161, "s");
    set(0x162, 0x167, "t");
    set(0x168, 0x173, "u");
    set(0x174, 0x175, "w");
    set(0x176, 0x178, "y");
    set(0x179, 0x17E, "z");
    set(0x17F, 0x17F, "s");
    return bases;
}

constexpr std::array<std::string_view, 0x180 - 0xC0> latinBases = makeLatinBases();

// Decodes the UTF-8 sequence at text[i]; an invalid byte comes back as
// itself with length 1 (keys of broken names stay distinct and stable).
char32_t decode(std::string_view text, std::size_t i, std::size_t& length) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    const auto continuation = [&](std::size_t k) {
        return i + k < text.size() && (byte(i + k) & 0xC0) == 0x80;
    };
    if (lead >= 0xC2 && lead <= 0xDF && continuation(1)) {
        length = 2;
        return (char32_t(lead & 0x1F) << 6) | (byte(i + 1) & 0x3F);
    }
    if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) {
        length = 3;
        return (char32_t(lead & 0x0F) << 12) | (char32_t(byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
    }
    if (lead >= 0xF0 && lead <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
        length = 4;
        return (char32_t(lead & 0x07) << 18) | (char32_t(byte(i + 1) & 0x3F) << 12) |
               (char32_t(byte(i + 2) & 0x3F) << 6) | (byte(i + 3) & 0x3F);
    }
    length = 1;
    return lead;
}

// Writes c as UTF-8 to out (room for 4 bytes); returns the length.
std::size_t encodeUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// Simple lower-case mapping for Latin, Greek and Cyrillic capitals.
char32_t lowerCase(char32_t c) {
    if (c >= 'A' && c <= 'Z') {
        return c + 0x20;
    }
    if (c < 0xC0) {
        return c;
    }
    if (c <= 0xDE) {
        return c == 0xD7 ? c : c + 0x20;
    }
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130) {
            return 'i';
        }
        if (c == 0x178) {
            return 0xFF;
        }
        if (c == 0x17F) {
            return 's';
        }
        const bool evenUpper = (c < 0x138 && c != 0x131) || (c >= 0x14A && c <= 0x177);
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if ((evenUpper && c % 2 == 0) || (oddUpper && c % 2 == 1)) {
            return c + 1;
        }
        return c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) {
        return c + 0x20;
    }
    if (c >= 0x410 && c <= 0x42F) {
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    return c;
}

// First index at which a and b differ, within their common length.
std::size_t mismatch(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) {
            break;
        }
    }
    while (i < n && a[i] == b[i]) {
        ++i;
    }
    return i;
}

} // namespace

void appendCollationKey(std::string_view text, std::string& out) {
    // No character folds to more bytes than it has, so the key fits in
    // text.size() bytes and is written through a pointer.
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* const begin = out.data() + start;
    char* write = begin;
    const auto put = [&write](std::uint8_t byte) { *write++ = static_cast<char>(byte); };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte < 0x80) {
            put(asciiWeights[byte]);
            ++i;
            continue;
        }
        std::size_t length = 1;
        const char32_t c = decode(text, i, length);
        i += length;
        if (length == 1) {
            put(byte); // not UTF-8: kept as it is
        } else if (c >= 0x300 && c <= 0x36F) {
            // A combining mark: "u" + U+0308 is found and sorted like "u".
        } else if (c == 0xA0) {
            put(spaceWeight);
        } else if (c >= 0xC0 && c < 0x180 && !latinBases[c - 0xC0].empty()) {
            for (const char letter : latinBases[c - 0xC0]) {
                put(asciiWeights[static_cast<std::uint8_t>(letter)]);
            }
        } else {
            // Lower case never needs more bytes than the capital.
            write += encodeUtf8(lowerCase(c), write);
        }
    }
    out.resize(start + static_cast<std::size_t>(write - begin));
}

std::string collationKey(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    appendCollationKey(text, key);
    return key;
}

int compareCollationKeys(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
        // Skip identical bytes quickly, then step back to the start of a
        // digit run they may end in, so that run is compared by value as a
        // whole.  Each round starts outside a digit run, so the step back
        // never leaves the identical stretch.
        std::size_t same = mismatch(a.substr(i), b.substr(j));
        while (same > 0 && isDigitWeight(static_cast<std::uint8_t>(a[i + same - 1]))) {
            --same;
        }
        i += same;
        j += same;
        if (i == a.size() || j == b.size()) {
            break;
        }
        const auto x = static_cast<std::uint8_t>(a[i]);
        const auto y = static_cast<std::uint8_t>(b[j]);
        if (!isDigitWeight(x) || !isDigitWeight(y)) {
            return x < y ? -1 : 1; // differ here: the step back only stops on digits
        }
        while (i < a.size() && static_cast<std::uint8_t>(a[i]) == zeroWeight) {
            ++i;
        }
        while (j < b.size() && static_cast<std::uint8_t>(b[j]) == zeroWeight) {
            ++j;
        }
        std::size_t endA = i;
        while (endA < a.size() && isDigitWeight(static_cast<std::uint8_t>(a[endA]))) {
            ++endA;
        }
        std::size_t endB = j;
        while (endB < b.size() && isDigitWeight(static_cast<std::uint8_t>(b[endB]))) {
            ++endB;
        }
        if (endA - i != endB - j) {
            return endA - i < endB - j ? -1 : 1;
        }
        if (const int order = std::memcmp(a.data() + i, b.data() + j, endA - i); order != 0) {
            return order;
        }
        i = endA;
        j = endB;
    }
    const std::size_t restA = a.size() - i;
    const std::size_t restB = b.size() - j;
    return restA == restB ? 0 : (restA < restB ? -1 : 1);
}

int localizedCompare(std::string_view a, std::string_view b) {
    return compareCollationKeys(collationKey(a), collationKey(b));
}

bool localizedContains(std::string_view text, std::string_view search) {
    if (search.empty()) {
        return false;
    }
    return collationKey(text).find(collationKey(search)) != std::string::npos;
}

std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte < 0x80) {
            out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 0x20)
                                                     : static_cast<char>(byte));
            ++i;
            continue;
        }
        std::size_t length = 1;
        const char32_t c = decode(text, i, length);
        if (length == 1) {
            out.push_back(static_cast<char>(byte));
        } else {
            char encoded[4];
            out.append(encoded, encodeUtf8(lowerCase(c), encoded));
        }
        i += length;
    }
    return out;
}

} // namespace loomia
