#pragma once

#include "tools/xad/XadListing.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace loomia {

// 7-Zip's ways of printing what lsar found, kept in one place.

// One "-slt" record: "Path = …", "Folder = +/-", "Size = …", …, "Encrypted = +/-",
// each line ended by "\n", the record ended by an empty line.
std::string technicalRecord(const xad::XadEntry& entry);

// The plain "l" table: a row per entry; head and foot only without -ba.
std::string tableHead();
std::string tableRow(const xad::XadEntry& entry);
std::string tableFoot(const xad::XadListing& listing);

// What the table's foot and an extraction's summary count.
struct ListingTotals {
    std::uint64_t size = 0; // of the files
    std::uint64_t packed = 0;
    std::size_t files = 0;
    std::size_t folders = 0;
};
ListingTotals totalsOf(const xad::XadListing& listing);

// "Type = " value: "Rar5" or "Rar".
std::string sevenType(std::string_view lsarFormat);
// Local time as 7-Zip prints it: "2023-11-14 22:13:20".
std::string sevenTime(std::time_t time);
// 7-Zip's reason for a failed entry, from unar's or lsar's words.
std::string sevenFailure(std::string_view toolWords);

} // namespace loomia
