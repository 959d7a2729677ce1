#include "engine/Utf8.h"
#include "tools/aa/AaCommands.h"
#include "tools/aa/AaEntryReader.h"

#include <cstdio>
#include <set>

namespace loomia::tools {

namespace {

// A JSON string; bytes that are not UTF-8 (file names are bytes on Linux)
// become U+FFFD so the listing always parses.
std::string jsonString(std::string_view bytes) {
    std::string out = "\"";
    for (const char c : repairUtf8(bytes)) {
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
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string jsonValue(const AaField& field) {
    switch (field.type) {
    case AaFieldType::flag:
        return "true";
    case AaFieldType::number:
        if (field.key == "TYP" && field.number >= 0x21 && field.number < 0x7F) {
            return jsonString(std::string(1, static_cast<char>(field.number)));
        }
        return std::to_string(field.number);
    case AaFieldType::text:
        return jsonString(field.bytes);
    case AaFieldType::hash: {
        std::string hex;
        for (const char c : field.bytes) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
            hex += digits;
        }
        return jsonString(hex);
    }
    case AaFieldType::time:
        return std::to_string(static_cast<std::int64_t>(field.number));
    case AaFieldType::blob:
        return std::to_string(field.number);
    }
    return "null";
}

std::string jsonObject(const AaHeader& header) {
    std::string out = "{";
    std::set<std::string> seen; // a repeated key keeps its first value
    for (const AaField& field : header.fields) {
        if (!seen.insert(field.key).second) {
            continue;
        }
        if (out.size() > 1) {
            out += ',';
        }
        out += jsonString(field.key) + ":" + jsonValue(field);
    }
    return out + "}";
}

} // namespace

std::string listArchive(const std::filesystem::path& archive, bool json) {
    ArchiveInput input(archive);
    std::string out;
    for (std::uint64_t index = 1;; ++index) {
        const std::optional<AaHeader> header = readAaHeader(input, index);
        if (!header) {
            break;
        }
        skipBlobs(input, *header, index);
        if (json) {
            out += out.empty() ? "[\n" : ",\n";
            out += jsonObject(*header);
        } else if (const AaField* path = header->find("PAT"); path && !path->bytes.empty()) {
            out += path->bytes + "\n";
        }
    }
    if (json) {
        out += out.empty() ? "[]\n" : "\n]\n";
    }
    return out;
}

} // namespace loomia::tools
