/*
 * Parses the table of contents with a recursive-descent reader over a string_view. document()
 * skips misc markup around the root, element() reads one element's attributes and then its
 * content, recursing for children, and decoded() replaces entities in attribute values and text.
 * pos_ is the one cursor every step advances, and each error throws with that offset. Whitespace
 * between child elements is kept in the parent's text.
 */
#include "XmlTree.h"

#include "engine/text/Utf8.h"
#include "tools/toolsupport/ToolError.h"

#include <cstdint>

namespace loomia::tools::xip {

namespace {

class XmlParser {
public:
    explicit XmlParser(std::string_view text) : text_(text) {}

    XmlElement document() {
        skipMisc();
        XmlElement root = element(0);
        skipMisc();
        if (pos_ != text_.size()) {
            fail("content after the root element");
        }
        return root;
    }

private:
    // Bounds the recursion of element(), so deeply nested input throws before it can exhaust the
    // stack.
    static constexpr int maxDepth = 256;

    [[noreturn]] void fail(const std::string& what) const {
        throw ToolError("table of contents: " + what + " at offset " + std::to_string(pos_));
    }

    // substr at pos_ equal to the size gives an empty view, so at the end this returns false
    // instead of throwing.
    bool startsWith(std::string_view prefix) const { return text_.substr(pos_).starts_with(prefix); }

    void skipPast(std::string_view end) {
        const std::size_t found = text_.find(end, pos_);
        if (found == std::string_view::npos) {
            fail("unterminated markup");
        }
        // Moves past the terminator: "<?x?>" read from offset 0 leaves pos_ at 5.
        pos_ = found + end.size();
    }

    void skipSpace() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }

    // Whitespace, comments, processing instructions and the document type.
    void skipMisc() {
        for (;;) {
            skipSpace();
            if (startsWith("<?")) {
                skipPast("?>");
            } else if (startsWith("<!--")) {
                skipPast("-->");
            } else if (startsWith("<!DOCTYPE")) {
                skipPast(">");
            } else {
                return;
            }
        }
    }

    static bool isNameChar(char c) {
        // Everything up to whitespace or markup counts as a name, so a namespace prefix stays part
        // of the name.
        return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '/' && c != '>' && c != '=' &&
               c != '<' && c != '"' && c != '\'';
    }

    std::string name() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && isNameChar(text_[pos_])) {
            ++pos_;
        }
        if (pos_ == start) {
            fail("name expected");
        }
        return std::string(text_.substr(start, pos_ - start));
    }

    std::string decoded(std::string_view raw) const {
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            // The entity runs to the next ';' anywhere in the raw text.
            const std::size_t end = raw.find(';', i);
            if (end == std::string_view::npos) {
                fail("unterminated entity");
            }
            const std::string_view entity = raw.substr(i + 1, end - i - 1);
            if (entity == "amp") {
                out += '&';
            } else if (entity == "lt") {
                out += '<';
            } else if (entity == "gt") {
                out += '>';
            } else if (entity == "quot") {
                out += '"';
            } else if (entity == "apos") {
                out += '\'';
            } else if (entity.size() > 1 && entity[0] == '#') {
                const bool hex = entity[1] == 'x' || entity[1] == 'X';
                // "&#x41;" gives the digits "41" in base 16, code 0x41; "&#65;" gives the same
                // code in base 10.
                const std::string digits(entity.substr(hex ? 2 : 1));
                std::size_t used = 0;
                unsigned long code = 0;
                try {
                    // used counts the characters stoul consumed; fewer than all, as with "12a" in
                    // decimal, is refused below.
                    code = std::stoul(digits, &used, hex ? 16 : 10);
                } catch (const std::exception&) {
                    fail("bad character reference");
                }
                // Nothing above U+10FFFF is a Unicode code point.
                if (used != digits.size() || code > 0x10FFFF) {
                    fail("bad character reference");
                }
                loomia::appendUtf8(out, static_cast<char32_t>(code));
            } else {
                fail("unknown entity");
            }
            // The loop's increment then continues after the ';'.
            i = end;
        }
        return out;
    }

    XmlElement element(int depth) {
        if (depth > maxDepth) {
            fail("nesting too deep");
        }
        if (!startsWith("<")) {
            fail("element expected");
        }
        ++pos_;
        XmlElement result;
        result.name = name();
        // Ends at "/>", an empty element returned at once, or at ">", after which content follows.
        // A repeated attribute name keeps its last value.
        for (;;) {
            skipSpace();
            if (startsWith("/>")) {
                pos_ += 2;
                return result;
            }
            if (startsWith(">")) {
                ++pos_;
                break;
            }
            const std::string key = name();
            skipSpace();
            if (!startsWith("=")) {
                fail("'=' expected");
            }
            ++pos_;
            skipSpace();
            if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) {
                fail("quoted value expected");
            }
            const char quote = text_[pos_++];
            // The value runs to the next quote of the same kind, so the other kind may appear
            // inside it.
            const std::size_t end = text_.find(quote, pos_);
            if (end == std::string_view::npos) {
                fail("unterminated value");
            }
            result.attributes[key] = decoded(text_.substr(pos_, end - pos_));
            pos_ = end + 1;
        }
        for (;;) {
            if (pos_ >= text_.size()) {
                fail("unterminated element " + result.name);
            }
            if (startsWith("</")) {
                pos_ += 2;
                // The end tag must repeat the start tag's name exactly.
                if (name() != result.name) {
                    fail("mismatched end tag");
                }
                skipSpace();
                if (!startsWith(">")) {
                    fail("'>' expected");
                }
                ++pos_;
                return result;
            }
            if (startsWith("<!--")) {
                skipPast("-->");
            } else if (startsWith("<?")) {
                skipPast("?>");
            } else if (startsWith("<![CDATA[")) {
                const std::size_t start = pos_ + 9;
                skipPast("]]>");
                // CDATA is added raw, without entity decoding, and pos_ - 3 drops the "]]>": for
                // "<![CDATA[ab]]>" the text gained is "ab".
                result.text += text_.substr(start, pos_ - 3 - start);
            } else if (startsWith("<")) {
                result.children.push_back(element(depth + 1));
            } else {
                // Text runs to the next '<' or to the end; at the end, the next pass reports the
                // unterminated element.
                const std::size_t end = text_.find('<', pos_);
                const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
                result.text += decoded(text_.substr(pos_, stop - pos_));
                pos_ = stop;
            }
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

// A linear search; among children with the same name, only the first is returned.
const XmlElement* XmlElement::child(std::string_view childName) const {
    for (const XmlElement& item : children) {
        if (item.name == childName) {
            return &item;
        }
    }
    return nullptr;
}

XmlElement parseXml(std::string_view document) {
    // The parser keeps a view into document, which only has to live for the length of this call.
    return XmlParser(document).document();
}

} // namespace loomia::tools::xip
