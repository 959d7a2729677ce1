/*
 * Converts Apple Archive entry headers between their byte form and a list of typed fields.
 * decodeAaHeader walks the fields after the six-byte prefix with a bounds-checked cursor, reading
 * little-endian values whose width the subtype letter picks. encodeAaHeader writes the fields
 * back, choosing the narrowest integer and blob widths, then patches the total size into bytes 4
 * and 5. The aaNumber, aaText, aaTime and aaBlob helpers build fields for writers, while find and
 * payloadSize let readers locate a field or learn how many blob bytes follow a header.
 */
#include "tools/aa/AaHeader.h"

#include "tools/toolsupport/ToolError.h"

#include <cstring>

namespace loomia::tools {

namespace {

// Walks from the last byte to the first, so the last byte ends up most significant; bytes 0x34
// 0x12 give 0x1234.
std::uint64_t readLittle(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i > 0; --i) {
        value = value << 8 | bytes[i - 1];
    }
    return value;
}

// Writes the low `size` bytes of value, lowest first, and drops any higher bytes, so callers pick
// a size that holds the value.
void appendLittle(std::string& out, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Value length of each hash subtype; decodeAaHeader calls this only for the letters F to J.
std::size_t hashSize(char subtype) {
    switch (subtype) {
    case 'F':
        return 4;
    case 'G':
        return 20;
    case 'H':
        return 32;
    case 'I':
        return 48;
    case 'J':
        return 64;
    default:
        return 0;
    }
}

// The smallest of 1, 2, 4, 8 bytes that holds value, with its subtype letter.
std::pair<std::size_t, char> integerWidth(std::uint64_t value, const char letters[4]) {
    // A letters[0] of 0 means no one-byte subtype exists, as for blobs, so 200 then takes the
    // two-byte letter. Likewise 300 gets 2 bytes and 70000 gets 4.
    if (value <= 0xFF && letters[0] != 0) {
        return {1, letters[0]};
    }
    if (value <= 0xFFFF) {
        return {2, letters[1]};
    }
    if (value <= 0xFFFFFFFF) {
        return {4, letters[2]};
    }
    return {8, letters[3]};
}

} // namespace

// Linear scan that returns the first field with the key, so a later duplicate of that key is never
// returned.
const AaField* AaHeader::find(std::string_view key) const {
    for (const AaField& field : fields) {
        if (field.key == key) {
            return &field;
        }
    }
    return nullptr;
}

std::uint64_t AaHeader::payloadSize() const {
    std::uint64_t total = 0;
    for (const AaField& field : fields) {
        if (field.type == AaFieldType::blob) {
            // Checks before adding so the sum can't wrap; blobs of UINT64_MAX and 1 bytes throw
            // instead of totalling 0.
            if (field.number > UINT64_MAX - total) {
                throw ToolError("damaged archive: blob sizes overflow");
            }
            total += field.number;
        }
    }
    return total;
}

bool isAaMagic(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 &&
           (std::memcmp(bytes.data(), "AA01", 4) == 0 || std::memcmp(bytes.data(), "YAA1", 4) == 0);
}

AaHeader decodeAaHeader(std::span<const std::uint8_t> bytes) {
    AaHeader header;
    // The walk starts after the prefix and is bounded by the span's length, not by the size stored
    // in bytes 4 and 5.
    std::size_t at = aaPrefixSize;
    auto take = [&](std::size_t count) {
        // Compares against the remaining count rather than computing at + count; at never passes
        // bytes.size(), so the subtraction can't wrap.
        if (count > bytes.size() - at) {
            throw ToolError("damaged archive: a header field runs past the header's end");
        }
        const auto result = bytes.subspan(at, count);
        at += count;
        return result;
    };
    while (at < bytes.size()) {
        const auto tag = take(4);
        AaField field;
        // The first three tag bytes form the key, and the fourth is the subtype letter.
        field.key.assign(reinterpret_cast<const char*>(tag.data()), 3);
        const char subtype = static_cast<char>(tag[3]);
        switch (subtype) {
        case '*':
            field.type = AaFieldType::flag;
            break;
        case '1':
        case '2':
        case '4':
        case '8':
            field.type = AaFieldType::number;
            // The digit minus '0' is the byte width, so subtype '4' reads four bytes.
            field.number = readLittle(take(static_cast<std::size_t>(subtype - '0')));
            break;
        case 'P': {
            field.type = AaFieldType::text;
            // Text carries its own u16 length, and take throws if that length runs past the
            // header.
            const std::size_t length = readLittle(take(2));
            const auto text = take(length);
            field.bytes.assign(reinterpret_cast<const char*>(text.data()), text.size());
            break;
        }
        case 'F':
        case 'G':
        case 'H':
        case 'I':
        case 'J': {
            field.type = AaFieldType::hash;
            const auto hash = take(hashSize(subtype));
            field.bytes.assign(reinterpret_cast<const char*>(hash.data()), hash.size());
            break;
        }
        case 'S':
        case 'T':
            field.type = AaFieldType::time;
            field.number = readLittle(take(8));
            // An 'S' time stops after the seconds, and its nanoseconds stay 0.
            if (subtype == 'T') {
                field.nanoseconds = static_cast<std::uint32_t>(readLittle(take(4)));
            }
            break;
        case 'A':
            field.type = AaFieldType::blob;
            // Only the blob's size is stored in the header; its bytes follow the header in the
            // stream.
            field.number = readLittle(take(2));
            break;
        case 'B':
            field.type = AaFieldType::blob;
            field.number = readLittle(take(4));
            break;
        case 'C':
            field.type = AaFieldType::blob;
            field.number = readLittle(take(8));
            break;
        default:
            throw ToolError("damaged archive: unknown field type '" + std::string(1, subtype) + "' of " +
                            field.key);
        }
        header.fields.push_back(std::move(field));
    }
    return header;
}

std::string encodeAaHeader(const AaHeader& header) {
    std::string out = "AA01";
    appendLittle(out, 0, 2); // size, filled in below
    for (const AaField& field : header.fields) {
        // Only the first three characters of a key are written.
        out += field.key.substr(0, 3);
        switch (field.type) {
        case AaFieldType::flag:
            out += '*';
            break;
        case AaFieldType::number: {
            const char letters[4] = {'1', '2', '4', '8'};
            const auto [size, letter] = integerWidth(field.number, letters);
            out += letter;
            appendLittle(out, field.number, size);
            break;
        }
        case AaFieldType::text:
            if (field.bytes.size() > 0xFFFF) {
                throw ToolError(
                    "a path or link text is too long for the archive: " + field.bytes.substr(0, 64) + "...");
            }
            out += 'P';
            appendLittle(out, field.bytes.size(), 2);
            out += field.bytes;
            break;
        case AaFieldType::hash: {
            // The letter comes from the stored hash length, the reverse of hashSize.
            const char letter = field.bytes.size() == 4    ? 'F'
                                : field.bytes.size() == 20 ? 'G'
                                : field.bytes.size() == 32 ? 'H'
                                : field.bytes.size() == 48 ? 'I'
                                                           : 'J';
            out += letter;
            out += field.bytes;
            break;
        }
        case AaFieldType::time:
            // Times are always written with the 'T' subtype, nanoseconds included, even when they
            // were decoded from 'S'.
            out += 'T';
            appendLittle(out, field.number, 8);
            appendLittle(out, field.nanoseconds, 4);
            break;
        case AaFieldType::blob: {
            // With no one-byte blob letter, a size of 100 is written as 'A' with two bytes, and
            // 70000 as 'B' with four.
            const char letters[4] = {0, 'A', 'B', 'C'};
            const auto [size, letter] = integerWidth(field.number, letters);
            out += letter;
            appendLittle(out, field.number, size);
            break;
        }
        }
    }
    // Checked only after every field is appended, since only then is the full size known; 65535 is
    // the largest value the u16 holds.
    if (out.size() > 0xFFFF) {
        throw ToolError("an entry header is too large for the archive");
    }
    // Patches the placeholder written after the magic, low byte first, so a 298-byte header stores
    // 0x2A 0x01.
    out[4] = static_cast<char>(out.size() & 0xFF);
    out[5] = static_cast<char>(out.size() >> 8);
    return out;
}

AaField aaNumber(std::string key, std::uint64_t value) {
    return {
        .key = std::move(key), .type = AaFieldType::number, .number = value, .nanoseconds = 0, .bytes = {}};
}

AaField aaText(std::string key, std::string value) {
    return {.key = std::move(key),
            .type = AaFieldType::text,
            .number = 0,
            .nanoseconds = 0,
            .bytes = std::move(value)};
}

// Negative seconds are stored as their modulo-2^64 u64 value.
AaField aaTime(std::string key, std::int64_t seconds, std::uint32_t nanoseconds) {
    return {.key = std::move(key),
            .type = AaFieldType::time,
            .number = static_cast<std::uint64_t>(seconds),
            .nanoseconds = nanoseconds,
            .bytes = {}};
}

AaField aaBlob(std::string key, std::uint64_t size) {
    return {.key = std::move(key), .type = AaFieldType::blob, .number = size, .nanoseconds = 0, .bytes = {}};
}

} // namespace loomia::tools
