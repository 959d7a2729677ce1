/*
 * Turns a tool's output, arriving in byte chunks, into lines and progress for the engine. feed
 * first looks for a percentage, then splits at line feeds, carriage returns and backspaces,
 * keeping an unfinished line in buffer_ until a later chunk ends it. finish passes on whatever is
 * left. handleLine counts "x " lines against the expected entry total, and each line is either
 * collected in output_ (capture) or emitted.
 */
#include "engine/OutputScanner.h"

#include "engine/Utf8.h"

#include <cstdint>
#include <cstring>

namespace loomia {

namespace {

// Eight characters are enough to hold a three-digit percentage, with its sign, that is cut between
// two chunks.
constexpr std::size_t tailCharacters = 8;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isTerminator(char c) { return c == '\n' || c == '\r' || c == '\b'; }

// Index of the first backspace, line feed or carriage return, or npos.
// All three are below 0x0E, which lets eight bytes be tested at once.
std::size_t findTerminator(std::string_view text, std::size_t from) {
    const char* data = text.data();
    std::size_t i = from;
    const std::size_t size = text.size();
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        // Non-zero when some byte is below 0x0E (bytes >= 0x80 may give false hits).
        if (((word - ones * 0x0E) & ~word & highs) != 0) {
            // The word test only says that some byte is below 0x0E. NUL, tab and the other control
            // bytes also pass it, so each of the eight bytes is checked again.
            for (std::size_t k = 0; k < 8; ++k) {
                if (isTerminator(data[i + k])) {
                    return i + k;
                }
            }
        }
    }
    for (; i < size; ++i) {
        if (isTerminator(data[i])) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The first group of the last match of "([0-9]{1,3})%" in first+second:
// the last "%" preceded by a digit, with up to three digits before it.
std::optional<int> lastPercentage(std::string_view first, std::string_view second) {
    // first is the tail of earlier output and second is the new chunk, and at() reads them as one
    // text without joining them. For a tail ending in "1" and a chunk "2%", the "%" is found in
    // second and the digits are read across the seam, giving 12.
    const std::size_t size = first.size() + second.size();
    const auto at = [&](std::size_t i) { return i < first.size() ? first[i] : second[i - first.size()]; };
    std::size_t end = size;
    while (end > 0) {
        std::size_t percent = std::string_view::npos;
        if (end > first.size()) {
            const void* hit = memrchr(second.data(), '%', end - first.size());
            if (hit) {
                percent = first.size() + static_cast<std::size_t>(static_cast<const char*>(hit) - second.data());
            }
        }
        if (percent == std::string_view::npos) {
            const std::size_t limit = std::min(end, first.size());
            const auto pos = first.substr(0, limit).rfind('%');
            if (pos == std::string_view::npos) {
                return std::nullopt;
            }
            percent = pos;
        }
        // A "%" with no digit before it is skipped, and the search goes on to its left. When more
        // than three digits come before the "%", only the last three count, so "1234%" gives 234.
        if (percent > 0 && isDigit(at(percent - 1))) {
            int value = 0;
            int scale = 1;
            for (std::size_t k = 1; k <= 3 && k <= percent && isDigit(at(percent - k)); ++k) {
                value += (at(percent - k) - '0') * scale;
                scale *= 10;
            }
            return value;
        }
        // Each round moves end strictly left, so the loop ends.
        end = percent;
    }
    return std::nullopt;
}

} // namespace

// total_ falls back to 1.0 when no total is given or the total is zero, so the division in
// handleLine never divides by zero.
OutputScanner::OutputScanner(const ArchiveEngine& engine, bool capture, std::optional<int> entryTotal)
    : engine_(engine), capture_(capture), entryTotal_(entryTotal),
      total_(entryTotal && *entryTotal != 0 ? static_cast<double>(*entryTotal) : 1.0) {}

void OutputScanner::start() {
    if (entryTotal_) {
        engine_.progress(0.0);
    } else {
        engine_.progress(std::nullopt);
    }
}

void OutputScanner::scanPercentage(std::string_view chunk) {
    // "45%" reports 0.45, while values above 100, such as "150%", are ignored.
    if (const auto value = lastPercentage(tail_, chunk); value && *value <= 100) {
        engine_.progress(*value / 100.0);
    }
    // Keep the last eight characters of the decoded text so a percentage cut
    // between two chunks is still seen.
    if (chunk.size() >= 4 * tailCharacters + 8) {
        // 40 bytes hold eight characters of up to four UTF-8 bytes each, with eight bytes to
        // spare. start then skips continuation bytes (top bits 10) so that decoding begins on a
        // character.
        std::size_t start = chunk.size() - (4 * tailCharacters + 8);
        while (start < chunk.size() && (static_cast<std::uint8_t>(chunk[start]) & 0xC0) == 0x80) {
            ++start;
        }
        const std::string decoded = repairUtf8(chunk.substr(start));
        tail_.assign(lastCharacters(decoded, tailCharacters));
    } else {
        tail_ += repairUtf8(chunk);
        tail_ = std::string(lastCharacters(tail_, tailCharacters));
    }
}

void OutputScanner::feed(std::string_view chunk) {
    if (chunk.empty()) {
        return;
    }
    scanPercentage(chunk);

    std::size_t pos = 0;
    // buffer_ holds a line begun in an earlier chunk, which is completed up to and including this
    // chunk's first terminator. With chunks "ab" and "c\nd", handleLine gets "abc\n" and "d" stays
    // in buffer_.
    if (!buffer_.empty()) {
        const std::size_t stop = findTerminator(chunk, 0);
        if (stop == std::string_view::npos) {
            buffer_.append(chunk);
            pos = chunk.size();
        } else {
            buffer_.append(chunk.substr(0, stop + 1));
            handleLine(buffer_);
            buffer_.clear();
            pos = stop + 1;
        }
    }
    while (pos < chunk.size()) {
        const std::size_t stop = findTerminator(chunk, pos);
        if (stop == std::string_view::npos) {
            buffer_.append(chunk.substr(pos));
            break;
        }
        handleLine(chunk.substr(pos, stop + 1 - pos));
        pos = stop + 1;
    }
    // A stream without line ends must not grow the buffer without limit.
    if (buffer_.size() > overflowLimit) {
        flushPiece(buffer_);
        buffer_.clear();
    }
}

// The leftover piece goes through flushPiece, not handleLine, so it is never counted as an entry
// and is passed on even when blank.
void OutputScanner::finish() {
    if (!buffer_.empty()) {
        flushPiece(buffer_);
        buffer_.clear();
    }
}

void OutputScanner::flushPiece(std::string_view bytes) {
    repairUtf8Into(bytes, line_);
    if (capture_) {
        output_ += line_;
    } else {
        engine_.emit(line_);
    }
}

void OutputScanner::handleLine(std::string_view bytes) {
    repairUtf8Into(bytes, line_);
    const std::string_view line = line_;
    if (entryTotal_ && line.starts_with("x ")) {
        ++counter_;
        const std::string name(trimWhitespace(line.substr(2)));
        engine_.entryProgress(name, counter_, *entryTotal_);
        // With 200 entries, the 50th "x " line gives 0.25. The cap at 0.99 keeps entry counting
        // alone from ever reporting completion.
        engine_.progress(std::min(counter_ / total_, 0.99));
    }
    if (capture_) {
        output_ += line;
        return;
    }
    // When not capturing, a line starting with "- ", "Extracting  " or "Adding  " passes the whole
    // trimmed line as the entry name with zero counts, and blank lines are not emitted.
    const std::string_view trimmed = trimWhitespace(line);
    if (trimmed.starts_with("- ") || trimmed.starts_with("Extracting  ") || trimmed.starts_with("Adding  ")) {
        engine_.entryProgress(std::string(trimmed), 0, 0);
    }
    if (!trimmed.empty()) {
        engine_.emit(line_);
    }
}

} // namespace loomia
