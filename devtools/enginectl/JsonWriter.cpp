#include "devtools/enginectl/JsonWriter.h"

#include "engine/Utf8.h"

#include <cstdio>

namespace loomia::devtools {

std::string jsonString(std::string_view raw) {
    const std::string text = repairUtf8(raw);
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        default:
            // The cast matters: char may be signed, and UTF-8 bytes from 0x80 would then compare
            // below 0x20 and be escaped.
            if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x",
                              static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escape;
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
    return out;
}

} // namespace loomia::devtools
