/*
 * Lower-cases UTF-8 text one code point at a time. Each valid sequence is decoded, passed through
 * the wide-character ctype facet of a UTF-8 locale and encoded again, while each invalid byte is
 * copied on its own.
 */
#include "engine/CaseFold.h"

#include <locale>

namespace loomia {

namespace {

const std::ctype<wchar_t>& characterTypes() {
    // Built once, on first use; where the "C.UTF-8" locale cannot be made, the classic locale is
    // used instead of letting the error escape.
    static const std::locale locale = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(locale);
}

// Length of the UTF-8 sequence starting at `text[0]` and its code point, or 0
// for an invalid sequence.
std::size_t decode(std::string_view text, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, so its lead byte is copied
    // unchanged.
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        // Example: "Ä" is C3 84; the lead leaves 0x03, and 0x03 << 6 | 0x04 gives code point 0xC4.
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    return length;
}

void encode(char32_t codePoint, std::string& out) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

std::string caseFolded(std::string_view text) {
    const std::ctype<wchar_t>& types = characterTypes();
    std::string result;
    result.reserve(text.size());
    while (!text.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = decode(text, codePoint);
        if (length == 0) {
            // An invalid byte moves the scan on by exactly one byte, so decoding resumes at the
            // next possible lead byte.
            result += text.front();
            text.remove_prefix(1);
            continue;
        }
        encode(static_cast<char32_t>(types.tolower(static_cast<wchar_t>(codePoint))), result);
        text.remove_prefix(length);
    }
    return result;
}

} // namespace loomia
