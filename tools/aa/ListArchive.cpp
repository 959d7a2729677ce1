/*
 * Lists an archive's entries either as plain paths, one per line, or as a JSON array with one
 * object per entry. listArchive reads headers with readAaHeader, using an index that starts at 1,
 * until no header is returned. jsonObject renders a header's fields as an object, and jsonValue
 * formats each field according to its type. The whole listing is built in one string and returned,
 * so the caller prints nothing until every header has been read.
 */
#include "engine/text/Json.h"
#include "engine/text/Utf8.h"
#include "tools/aa/AaCommands.h"
#include "tools/aa/AaEntryReader.h"

#include <cstdio>
#include <set>

namespace loomia::tools {

namespace {

std::string jsonValue(const AaField& field) {
    switch (field.type) {
    case AaFieldType::flag:
        return "true";
    case AaFieldType::number:
        // A TYP number in the printable, non-space ASCII range is shown as a one-character string:
        // 0x46 becomes "F". Any other TYP number stays numeric.
        if (field.key == "TYP" && field.number >= 0x21 && field.number < 0x7F) {
            return quoteJson(std::string(1, static_cast<char>(field.number)));
        }
        return std::to_string(field.number);
    case AaFieldType::text:
        return quoteJson(field.bytes);
    case AaFieldType::hash: {
        std::string hex;
        // Each byte becomes two lowercase hex digits, so bytes 0x0a 0xff give "0aff". The cast to
        // unsigned char stops bytes above 0x7f from sign-extending.
        for (const char c : field.bytes) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
            hex += digits;
        }
        return quoteJson(hex);
    }
    case AaFieldType::time:
        return std::to_string(static_cast<std::int64_t>(field.number));
    case AaFieldType::blob:
        // Only the field's number is printed; the blob's bytes never appear in the listing.
        return std::to_string(field.number);
    }
    // Reached only for a type value outside the cases above.
    return "null";
}

std::string jsonObject(const AaHeader& header) {
    std::string out = "{";
    std::set<std::string> seen; // a repeated key keeps its first value
    for (const AaField& field : header.fields) {
        if (!seen.insert(field.key).second) {
            continue;
        }
        // A size above 1 means a pair already follows "{", so the comma goes between pairs and
        // never before the first.
        if (out.size() > 1) {
            out += ',';
        }
        out += quoteJson(field.key) + ":" + jsonValue(field);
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
        // Blobs are skipped even when they are not shown, or the next readAaHeader would start
        // inside file data.
        skipBlobs(input, *header, index);
        if (json) {
            // The first object opens the array. An archive with no entries gives "[]" instead.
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
