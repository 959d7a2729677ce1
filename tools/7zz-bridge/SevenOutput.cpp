/*
 * Renders lsar's entry data the way 7-Zip prints it: -slt records, a fixed-width table whose head
 * and foot share one rule line, totals, local times, type names and failure reasons. The columns
 * are linked, because tableRow and tableFoot both start the size column 26 characters in.
 */
#include "tools/7zz-bridge/SevenOutput.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace loomia {

namespace {

std::string modeText(std::uint32_t mode) {
    // The file-type bits give d for a directory, l for a symbolic link and - otherwise. Each
    // permission bit then gives its letter or -, so mode 0100644 becomes "-rw-r--r--".
    std::string text = (mode & 0170000) == 0040000 ? "d" : (mode & 0170000) == 0120000 ? "l" : "-";
    const char* letters = "rwxrwxrwx";
    for (int bit = 8; bit >= 0; --bit) {
        text += (mode >> bit) & 1 ? letters[8 - bit] : '-';
    }
    return text;
}

std::string attributes(const xad::XadEntry& entry) {
    if (entry.posixMode) {
        // With a mode, a directory gets "D " before it; without one, only a directory gets
        // anything.
        return (entry.isDirectory ? "D " : "") + modeText(*entry.posixMode);
    }
    return entry.isDirectory ? "D" : "";
}

std::string padLeft(const std::string& text, std::size_t width) {
    // "42" at width 12 becomes ten spaces and "42". Longer text is never cut.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

constexpr std::string_view rule =
    "------------------- ----- ------------ ------------  ------------------------\n";

} // namespace

std::string sevenTime(std::time_t time) {
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string sevenType(std::string_view lsarFormat) {
    // Any format name other than exactly "RAR 5" is reported as Rar.
    return lsarFormat == "RAR 5" ? "Rar5" : "Rar";
}

std::string technicalRecord(const xad::XadEntry& entry) {
    std::string record = "Path = " + entry.name + "\n";
    record += std::string("Folder = ") + (entry.isDirectory ? "+" : "-") + "\n";
    // Folders always report size 0 and never get a CRC line. Modified is written even when it is
    // empty.
    record += "Size = " + std::to_string(entry.isDirectory ? 0 : entry.size) + "\n";
    record += "Packed Size = " + std::to_string(entry.packedSize) + "\n";
    record += "Modified = " + (entry.modified ? sevenTime(*entry.modified) : std::string()) + "\n";
    if (const std::string attrib = attributes(entry); !attrib.empty()) {
        record += "Attributes = " + attrib + "\n";
    }
    if (entry.crc && !entry.isDirectory) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", *entry.crc);
        record += std::string("CRC = ") + hex + "\n";
    }
    record += std::string("Encrypted = ") + (entry.encrypted ? "+" : "-") + "\n";
    if (!entry.method.empty()) {
        record += "Method = " + entry.method + "\n";
    }
    return record + "\n";
}

std::string tableHead() {
    return "   Date      Time    Attr         Size   Compressed  Name\n" + std::string(rule);
}

std::string tableRow(const xad::XadEntry& entry) {
    // Nineteen spaces take the place of a missing time, the width of "YYYY-MM-DD HH:MM:SS", so the
    // columns stay aligned.
    const std::string time = entry.modified ? sevenTime(*entry.modified) : std::string(19, ' ');
    const std::string attrib = entry.isDirectory ? "D...." : "....A";
    return time + " " + attrib + " " + padLeft(std::to_string(entry.isDirectory ? 0 : entry.size), 12) + " " +
           padLeft(std::to_string(entry.packedSize), 12) + "  " + entry.name + "\n";
}

ListingTotals totalsOf(const xad::XadListing& listing) {
    ListingTotals totals;
    for (const xad::XadEntry& entry : listing.entries) {
        // Packed sizes count every entry, folders included, while sizes count files only.
        totals.packed += entry.packedSize;
        if (entry.isDirectory) {
            ++totals.folders;
        } else {
            ++totals.files;
            totals.size += entry.size;
        }
    }
    return totals;
}

std::string tableFoot(const xad::XadListing& listing) {
    const ListingTotals totals = totalsOf(listing);
    // The 19 and 7 spaces cover a row's time, space, five-letter attribute and space, so the
    // totals sit under their columns.
    return std::string(rule) + std::string(19, ' ') + "       " + padLeft(std::to_string(totals.size), 12) +
           " " + padLeft(std::to_string(totals.packed), 12) + "  " + std::to_string(totals.files) +
           " files, " + std::to_string(totals.folders) + " folders\n";
}

std::string sevenFailure(std::string_view toolWords) {
    std::string lower(toolWords);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The checks run in order, so text that mentions both password and checksum gives Wrong
    // password. "CRC mismatch" lowercases to contain "crc" and gives CRC Failed.
    if (lower.find("password") != std::string::npos) {
        return "Wrong password";
    }
    if (lower.find("checksum") != std::string::npos || lower.find("crc") != std::string::npos) {
        return "CRC Failed";
    }
    return "Data Error";
}

} // namespace loomia
