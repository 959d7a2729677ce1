// The rows of 7-Zip's technical listing: one per record, a record ending at
// an empty line or at the next "Path" line.
#include "engine/formats/sevenzip/SevenZipListing.h"

#include "engine/catalog/ArchiveCatalog.h"

#include <charconv>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace loomia {

namespace {

std::optional<std::uint64_t> parseSize(std::string_view text) {
    std::uint64_t value = 0;
    if (text.empty()) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

void SevenZipListing::field(std::string_view key, std::string_view value) {
    if (key == "Path") {
        if (record_.hasPath) {
            recordEnd();
        }
        record_.hasPath = true;
        record_.path.assign(value);
    } else if (key == "Folder") {
        record_.folderPlus = value == "+";
    } else if (key == "Attributes") {
        record_.attributesD = value.find('D') != std::string_view::npos;
    } else if (key == "Mode") {
        record_.modeD = value.starts_with('d');
    } else if (key == "Size") {
        record_.size = parseSize(value);
    } else if (key == "Modified") {
        record_.modified.assign(value);
    }
}

void SevenZipListing::recordEnd() {
    if (record_.hasPath && !record_.path.empty()) {
        form();
    }
    record_ = Record{};
}

void SevenZipListing::form() {
    const bool isDirectory = record_.folderPlus || record_.attributesD || record_.modeD;
    char number[32] = "entry-";
    const auto [numberEnd, error] = std::to_chars(number + 6, number + sizeof number, rows_.size());
    static_cast<void>(error);
    rows_.emplace_back(std::move(record_.path), isDirectory, isDirectory ? std::nullopt : record_.size,
                       std::move(record_.modified), std::string(number, numberEnd));
    // Dropped rows take no number: the next kept row reuses it.
    if (rows_.back().path.empty() || rows_.back().path == ".") {
        rows_.pop_back();
    }
}

void SevenZipListing::reserve(std::size_t rows) {
    try {
        rows_.reserve(rows);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

std::vector<ArchiveEntry> SevenZipListing::takeRows() {
    if (rows_.capacity() / 2 > rows_.size()) {
        rows_.shrink_to_fit();
    }
    return std::move(rows_);
}

namespace ArchiveCatalog {

// An upper bound of the rows: sized once, the row list never holds two
// copies of itself while it grows (a million rows are 120 MB).
std::size_t countPathLines(std::string_view output) {
    std::size_t count = 0;
    for (std::size_t at = output.find("Path = "); at != std::string_view::npos;
         at = output.find("Path = ", at + 7)) {
        ++count;
    }
    return count;
}

std::vector<ArchiveEntry> parseSevenZip(std::string_view output) {
    SevenZipListing listing;
    listing.reserve(countPathLines(output));
    std::string kept;
    listing.take(output, kept);
    listing.end(kept);
    return listing.takeRows();
}

} // namespace ArchiveCatalog

} // namespace loomia
