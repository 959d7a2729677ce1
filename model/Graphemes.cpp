#include "model/Graphemes.h"

#include <cstdint>
#include <string>

namespace loomia {

namespace {

enum class Kind {
    other,
    cr,
    lf,
    control,
    extend,
    zwj,
    regional,
    pictographic,
    hangulL,
    hangulV,
    hangulT,
    hangulLV,
    hangulLVT
};

struct Range {
    char32_t first, last;
};

// Combining marks and other characters that never start a cluster of their own.
constexpr Range extendRanges[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF}, {0x05C1, 0x05C2},
    {0x05C4, 0x05C5},   {0x05C7, 0x05C7},   {0x0610, 0x061A},   {0x064B, 0x065F}, {0x0670, 0x0670},
    {0x06D6, 0x06DC},   {0x06DF, 0x06E4},   {0x06E7, 0x06E8},   {0x06EA, 0x06ED}, {0x0711, 0x0711},
    {0x0730, 0x074A},   {0x07A6, 0x07B0},   {0x07EB, 0x07F3},   {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},
    {0x0E47, 0x0E4E},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},   {0x200C, 0x200C}, {0x20D0, 0x20FF},
    {0x302A, 0x302F},   {0x3099, 0x309A},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F}, {0xFF9E, 0xFF9F},
    {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};

bool inRanges(char32_t c, const Range* begin, const Range* end) {
    for (const Range* r = begin; r != end; ++r) {
        if (c >= r->first && c <= r->last) {
            return true;
        }
    }
    return false;
}

// Signs of the Indic scripts (Devanagari to Malayalam share one layout).
bool isIndicMark(char32_t c) {
    if (c < 0x0900 || c > 0x0D7F) {
        return false;
    }
    const char32_t offset = c & 0x7F;
    return offset <= 0x03 || (offset >= 0x3A && offset <= 0x4F && offset != 0x3D) ||
           (offset >= 0x51 && offset <= 0x57) || offset == 0x62 || offset == 0x63;
}

Kind kindOf(char32_t c) {
    if (c == '\r') {
        return Kind::cr;
    }
    if (c == '\n') {
        return Kind::lf;
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029) {
        return Kind::control;
    }
    if (c < 0x0300) {
        return Kind::other;
    }
    if (c == 0x200D) {
        return Kind::zwj;
    }
    if (inRanges(c, std::begin(extendRanges), std::end(extendRanges)) || isIndicMark(c)) {
        return Kind::extend;
    }
    if (c >= 0x1F1E6 && c <= 0x1F1FF) {
        return Kind::regional;
    }
    if ((c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || c == 0x00A9 || c == 0x00AE) {
        return Kind::pictographic;
    }
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0xA960 && c <= 0xA97C)) {
        return Kind::hangulL;
    }
    if ((c >= 0x1160 && c <= 0x11A7) || (c >= 0xD7B0 && c <= 0xD7C6)) {
        return Kind::hangulV;
    }
    if ((c >= 0x11A8 && c <= 0x11FF) || (c >= 0xD7CB && c <= 0xD7FB)) {
        return Kind::hangulT;
    }
    if (c >= 0xAC00 && c <= 0xD7A3) {
        return (c - 0xAC00) % 28 == 0 ? Kind::hangulLV : Kind::hangulLVT;
    }
    return Kind::other;
}

// Decodes one code point (invalid bytes count as one character each).
char32_t decode(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<std::uint8_t>(text[i]);
    std::size_t length = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
    if (i + length > text.size()) {
        length = 1;
    }
    char32_t c = length == 1 ? b0 : b0 & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<std::uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    i += length;
    return c;
}

// The state carried from one character to the next.
struct Segmenter {
    Kind previous = Kind::control;
    bool first = true;
    bool pictographicRun = false; // an emoji, then extends: a ZWJ may join the next emoji
    int regionalCount = 0;

    // True when the character starts a new cluster.
    bool boundaryBefore(Kind kind) {
        bool breaks = true;
        if (first) {
            breaks = true;
        } else if (previous == Kind::cr && kind == Kind::lf) {
            breaks = false;
        } else if (previous == Kind::cr || previous == Kind::lf || previous == Kind::control ||
                   kind == Kind::cr || kind == Kind::lf || kind == Kind::control) {
            breaks = true;
        } else if (previous == Kind::hangulL && (kind == Kind::hangulL || kind == Kind::hangulV ||
                                                 kind == Kind::hangulLV || kind == Kind::hangulLVT)) {
            breaks = false;
        } else if ((previous == Kind::hangulLV || previous == Kind::hangulV) &&
                   (kind == Kind::hangulV || kind == Kind::hangulT)) {
            breaks = false;
        } else if ((previous == Kind::hangulLVT || previous == Kind::hangulT) && kind == Kind::hangulT) {
            breaks = false;
        } else if (kind == Kind::extend || kind == Kind::zwj) {
            breaks = false;
        } else if (previous == Kind::zwj && pictographicRun && kind == Kind::pictographic) {
            breaks = false;
        } else if (previous == Kind::regional && kind == Kind::regional && regionalCount % 2 == 1) {
            breaks = false;
        }
        if (kind == Kind::pictographic) {
            pictographicRun = true;
        } else if (kind != Kind::extend && kind != Kind::zwj) {
            pictographicRun = false;
        }
        regionalCount = kind == Kind::regional ? (breaks ? 1 : regionalCount + 1) : 0;
        previous = kind;
        first = false;
        return breaks;
    }

    // boundaryBefore for one ASCII byte: ASCII is never an extension, a
    // joiner, an emoji, a flag half or a Hangul jamo, so only CR LF joins.
    bool asciiBoundaryBefore(std::uint8_t byte) {
        const Kind kind = byte == '\r'                  ? Kind::cr
                          : byte == '\n'                ? Kind::lf
                          : byte < 0x20 || byte == 0x7F ? Kind::control
                                                        : Kind::other;
        const bool breaks = first || !(previous == Kind::cr && kind == Kind::lf);
        pictographicRun = false;
        regionalCount = 0;
        previous = kind;
        first = false;
        return breaks;
    }
};

} // namespace

std::size_t graphemeCount(std::string_view text) {
    Segmenter segmenter;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte < 0x80) {
            // Tool output is mostly ASCII: a cluster per byte except a line
            // feed after a carriage return, with no rule table to walk.
            count += segmenter.asciiBoundaryBefore(byte) ? 1 : 0;
            ++i;
            continue;
        }
        if (segmenter.boundaryBefore(kindOf(decode(text, i)))) {
            ++count;
        }
    }
    return count;
}

std::size_t graphemeOffset(std::string_view text, std::size_t index) {
    Segmenter segmenter;
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const auto byte = static_cast<std::uint8_t>(text[i]);
        const bool boundary = byte < 0x80 ? segmenter.asciiBoundaryBefore(byte)
                                          : segmenter.boundaryBefore(kindOf(decode(text, i)));
        if (byte < 0x80) {
            ++i;
        }
        if (boundary) {
            if (count == index) {
                return start;
            }
            ++count;
        }
    }
    return text.size();
}

bool graphemeJoins(std::string_view previous, std::string_view next) {
    if (previous.empty() || next.empty()) {
        return false;
    }
    // Nothing joins onto an ASCII character but a line feed onto a carriage
    // return, whatever came before.
    if (static_cast<std::uint8_t>(next.front()) < 0x80) {
        return next.front() == '\n' && previous.back() == '\r';
    }
    // Replaying the last few characters of `previous` recreates the state
    // that decides the join (a flag pair or an emoji sequence needs context).
    std::size_t start = previous.size() > 64 ? previous.size() - 64 : 0;
    while (start > 0 && (static_cast<std::uint8_t>(previous[start]) & 0xC0) == 0x80) {
        --start;
    }
    std::string joined(previous.substr(start));
    const std::size_t before = graphemeCount(joined);
    std::size_t i = 0;
    decode(next, i);
    joined.append(next.substr(0, i));
    return graphemeCount(joined) == before;
}

} // namespace loomia
