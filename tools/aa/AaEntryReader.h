#pragma once

#include "tools/aa/AaHeader.h"
#include "tools/aa/ArchiveInput.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace loomia::tools {

// The next entry header, or nothing at the clean end of the archive.  The
// entry's blobs follow in the stream; the caller passes or skips them.
// `index` counts entries from 1, for messages.
std::optional<AaHeader> readAaHeader(ArchiveInput& input, std::uint64_t index);

// The entry type letter of TYP, or 0 when the entry has none.
char aaEntryType(const AaHeader& header);

// Hands each blob of the entry to sink(field, bytes) in its order; a null
// sink drops them.
template <typename Sink>
void passBlobs(ArchiveInput& input, const AaHeader& header, std::uint64_t index, Sink&& sink) {
    for (const AaField& field : header.fields) {
        if (field.type == AaFieldType::blob) {
            input.pass(field.number, "the " + field.key + " data of entry " + std::to_string(index),
                       [&](std::span<const std::uint8_t> bytes) { sink(field, bytes); });
        }
    }
}

inline void skipBlobs(ArchiveInput& input, const AaHeader& header, std::uint64_t index) {
    passBlobs(input, header, index, [](const AaField&, std::span<const std::uint8_t>) {});
}

} // namespace loomia::tools
