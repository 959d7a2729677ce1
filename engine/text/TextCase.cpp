#include "engine/text/TextCase.h"

#include "engine/text/Utf8.h"

#include <locale>

namespace loomia {

namespace {

// The wide-character classification of a UTF-8 locale knows the case of
// every Unicode letter; the classic locale only knows ASCII.  A locale
// object is used instead of the global locale, which belongs to the
// application.
const std::ctype<wchar_t>& unicodeCase() {
    static const std::locale locale = [] {
        try {
            return std::locale("C.UTF-8");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(locale);
}

// Decodes one UTF-8 sequence at text[at]; returns its length, 0 if invalid.
std::size_t decode(std::string_view text, std::size_t at, char32_t& code) {
    const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte(at);
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t index = 1; index < length; ++index) {
        if ((byte(at + index) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(at + index) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

std::string lowercased(std::string_view text) {
    const std::ctype<wchar_t>& facet = unicodeCase();
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        char32_t code = 0;
        const std::size_t length = decode(text, at, code);
        if (length == 0) {
            out += text[at++];
            continue;
        }
        if (length == 1) {
            out += static_cast<char>(code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code);
        } else {
            const char32_t lower = static_cast<char32_t>(facet.tolower(static_cast<wchar_t>(code)));
            appendUtf8(out, lower <= 0x10FFFF ? lower : code);
        }
        at += length;
    }
    return out;
}

} // namespace loomia
