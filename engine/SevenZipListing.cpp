// The 7-Zip technical listing ("7zz l -slt -ba"): records of "Key = Value"
// lines, ended by an empty line or by the next "Path" line.
#include "engine/ArchiveCatalog.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

namespace loomia::ArchiveCatalog {

namespace {

// Length of the line end at text[i] (LF, VT, FF, CR, NEL, LS, PS; each one
// ends a line by itself, so CR LF leaves an empty line between), else 0.
std::size_t lineEndAt(std::string_view text, std::size_t i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte >= 0x0A && byte <= 0x0D) {
        return 1;
    }
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<std::uint8_t>(text[i + 1]) == 0x85) {
        return 2;
    }
    if (byte == 0xE2 && i + 2 < text.size() && static_cast<std::uint8_t>(text[i + 1]) == 0x80 &&
        (static_cast<std::uint8_t>(text[i + 2]) & 0xFE) == 0xA8) {
        return 3;
    }
    return 0;
}

// Index of the next line end at or after from, or text.size().  Eight bytes
// at a time: printable ASCII, the bulk of a listing, can be skipped.
std::size_t findLineEnd(std::string_view text, std::size_t from, std::size_t& length) {
    const char* data = text.data();
    std::size_t i = from;
    const std::size_t size = text.size();
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            // No byte below 0x0E and none with the high bit: no line end here.
            if ((((word - ones * 0x0E) & ~word) | word) & highs) {
                for (std::size_t k = 0; k < 8; ++k) {
                    if ((length = lineEndAt(text, i + k)) != 0) {
                        return i + k;
                    }
                }
            }
            i += 8;
            continue;
        }
        if ((length = lineEndAt(text, i)) != 0) {
            return i;
        }
        ++i;
    }
    length = 0;
    return size;
}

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

// The keys a row is made of; every other key is read past.
struct Record {
    bool hasPath = false;
    std::string_view path;
    std::optional<std::string_view> folder;
    std::optional<std::string_view> attributes;
    std::optional<std::string_view> mode;
    std::optional<std::string_view> size;
    std::optional<std::string_view> modified;
};

class Parser {
public:
    std::vector<ArchiveEntry> rows;

    void line(std::string_view text) {
        if (text.empty()) {
            flush();
            return;
        }
        const std::size_t separator = text.find(" = ");
        if (separator == std::string_view::npos) {
            return;
        }
        const std::string_view key = text.substr(0, separator);
        const std::string_view value = text.substr(separator + 3);
        if (key == "Path") {
            if (record_.hasPath) {
                flush();
            }
            record_.hasPath = true;
            record_.path = value;
        } else if (key == "Folder") {
            record_.folder = value;
        } else if (key == "Attributes") {
            record_.attributes = value;
        } else if (key == "Mode") {
            record_.mode = value;
        } else if (key == "Size") {
            record_.size = value;
        } else if (key == "Modified") {
            record_.modified = value;
        }
    }

    void flush() {
        if (record_.hasPath && !record_.path.empty()) {
            form();
        }
        record_ = Record{};
    }

private:
    void form() {
        bool isDirectory = false;
        if (record_.folder == "+") {
            isDirectory = true;
        } else if (record_.attributes && record_.attributes->find('D') != std::string_view::npos) {
            isDirectory = true;
        } else if (record_.mode && record_.mode->starts_with('d')) {
            isDirectory = true;
        }
        const std::optional<std::uint64_t> size =
            isDirectory || !record_.size ? std::nullopt : parseSize(*record_.size);
        id_.resize(6);
        id_ += std::to_string(rows.size());
        rows.emplace_back(std::string(record_.path), isDirectory, size,
                          std::string(record_.modified.value_or("")), id_);
        // Dropped rows take no number: the next kept row reuses it.
        if (rows.back().path.empty() || rows.back().path == ".") {
            rows.pop_back();
        }
    }

    Record record_;
    std::string id_ = "entry-";
};

} // namespace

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
    Parser parser;
    parser.rows.reserve(countPathLines(output));
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t length = 0;
        const std::size_t end = findLineEnd(output, start, length);
        parser.line(output.substr(start, end - start));
        if (length == 0) {
            break;
        }
        start = end + length;
        if (start == output.size()) {
            parser.line({}); // the empty text after a final line end
        }
    }
    parser.flush();
    return std::move(parser.rows);
}

} // namespace loomia::ArchiveCatalog
