#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomia::xad {

// One entry of an archive as lsar describes it.
struct XadEntry {
    std::string name; // as lsar and unar print it, folders without "/"
    bool isDirectory = false;
    std::uint64_t size = 0;
    std::uint64_t packedSize = 0;
    std::optional<std::time_t> modified;
    bool encrypted = false;
    std::optional<std::uint32_t> crc;
    std::optional<std::uint32_t> posixMode;
    std::string method;
};

struct XadListing {
    std::string formatName; // lsar's name, e.g. "RAR 5"
    std::vector<XadEntry> entries;
    // The volume files lsar read, as it names them.
    std::vector<std::string> volumes;
    // lsar's error number when it could not read the whole archive.
    std::optional<int> error;
    bool anyEncrypted() const;
};

// Parses the output of "lsar -j".  Throws std::runtime_error on text that is
// not such a listing.
XadListing parseLsarJson(std::string_view json);

// Parses the output of "lsar -L": a line per entry at the left margin, then
// its properties indented by two blanks ("  Name:   a.txt").  Used where the
// JSON form cannot be had: lsar asks for a password only in this form.
XadListing parseLsarVerbose(std::string_view text);

// lsar's dates look like "2023-11-14 22:13:20 +0000".
std::optional<std::time_t> parseXadDate(std::string_view text);

} // namespace loomia::xad
