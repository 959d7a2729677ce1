/*
 * Splits a tool's output chunks into lines ended by a line feed, carriage return or backspace, and
 * reports progress from them. feed() first looks for the last percentage in the chunk, helped by a
 * decoded tail of the previous chunk. It then completes any unfinished line held in buffer_ and
 * walks the chunk's lines, keeping an unfinished end in buffer_ for the next call. Each line is
 * matched against the failing lines and known error texts, "x " lines advance the entry count, and
 * the rest are trimmed and captured, filtered or emitted unless blank. finish() flushes what is
 * left and ends the capture.
 */
#include "engine/process/OutputScanner.h"

#include "engine/process/OutputFilter.h"
#include "engine/text/Utf8.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace loomia {

namespace {

// Characters, not bytes, of earlier output kept in tail_, so that a percentage cut between chunks
// is still found, for example "4" ending one chunk and "2%" starting the next.
constexpr std::size_t tailCharacters = 8;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isTerminator(char c) {
    return c == '\n' || c == '\r' || c == '\b';
}

// Index of the first backspace, line feed or carriage return, or npos.
std::size_t findTerminator(std::string_view text, std::size_t from) {
    const char* data = text.data();
    std::size_t i = from;
    const std::size_t size = text.size();
#ifdef __SSE2__
    const __m128i backspace = _mm_set1_epi8('\b');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    // Sixteen bytes at a time: each compare sets a byte lane to 0xFF on a match, the movemask
    // gathers one bit per byte, and the count of trailing zeros is the first hit's offset (mask
    // 0b100000 gives i + 5). The scalar loop finishes the remaining bytes.
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, backspace), _mm_cmpeq_epi8(block, lineFeed)),
                         _mm_cmpeq_epi8(block, carriageReturn));
        if (const int mask = _mm_movemask_epi8(hits)) {
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
    }
#endif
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
    const std::size_t size = first.size() + second.size();
    // first and second are read as one text without joining them; at(i) picks the byte from
    // whichever holds it.
    const auto at = [&](std::size_t i) { return i < first.size() ? first[i] : second[i - first.size()]; };
    std::size_t end = size;
    // Each pass finds the last '%' before end, in second first and then in first. When no digit
    // precedes it, the search goes on before it: "100%%" skips the last '%' and gives 100 from the
    // one before.
    while (end > 0) {
        std::size_t percent = std::string_view::npos;
        if (end > first.size()) {
            const void* hit = memrchr(second.data(), '%', end - first.size());
            if (hit) {
                percent =
                    first.size() + static_cast<std::size_t>(static_cast<const char*>(hit) - second.data());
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
        if (percent > 0 && isDigit(at(percent - 1))) {
            int value = 0;
            int scale = 1;
            // Digits are read backwards, at most three and across the join: first "…4" with second
            // "2%" gives 42, while "1234%" gives 234. Values above 100 are dropped by
            // scanPercentage.
            for (std::size_t k = 1; k <= 3 && k <= percent && isDigit(at(percent - k)); ++k) {
                value += (at(percent - k) - '0') * scale;
                scale *= 10;
            }
            return value;
        }
        end = percent;
    }
    return std::nullopt;
}

} // namespace

OutputScanner::OutputScanner(const ArchiveEngine& engine, bool capture, std::optional<int> entryTotal,
                             std::vector<std::string> failingLines, CapturedText* captureInto)
    : engine_(engine), capture_(capture), entryTotal_(entryTotal),
      total_(entryTotal && *entryTotal != 0 ? static_cast<double>(*entryTotal) : 1.0),
      failingLines_(std::move(failingLines)), captureInto_(captureInto) {}

void OutputScanner::start() {
    // With a known entry count progress starts at zero; without one it is reported as nullopt.
    if (entryTotal_) {
        engine_.progress(0.0);
    } else {
        engine_.progress(std::nullopt);
    }
}

void OutputScanner::scanPercentage(std::string_view chunk) {
    if (const auto value = lastPercentage(tail_, chunk); value && *value <= 100) {
        engine_.progress(*value / 100.0);
    }
    // Keep the last eight characters of the decoded text so a percentage cut
    // between two chunks is still seen.
    if (chunk.size() >= 4 * tailCharacters + 8) {
        std::size_t start = chunk.size() - (4 * tailCharacters + 8);
        while (start < chunk.size() && (static_cast<std::uint8_t>(chunk[start]) & 0xC0) == 0x80) {
            ++start;
        }
        const std::string decoded = repairUtf8(chunk.substr(start));
        tail_.assign(lastCharacters(decoded, tailCharacters));
    } else {
        // tail_ is already decoded text, so only the new chunk needs repairing before both are cut
        // to eight characters.
        tail_ += repairUtf8(chunk);
        tail_ = std::string(lastCharacters(tail_, tailCharacters));
    }
}

void OutputScanner::feed(std::string_view chunk) {
    if (chunk.empty()) {
        return;
    }
    scanPercentage(chunk);
    // Most tools print plain ASCII: then the lines inside this chunk need no
    // decoding and are handed on without a copy.
    const bool ascii = isAscii(chunk);

    std::size_t pos = 0;
    // The held line is completed through handleLine, which decodes it, because its bytes came
    // before this chunk's ASCII check. Without a terminator in the chunk, the whole chunk joins
    // the buffer and the loop below does nothing.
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
    // A plain capture keeps the lines unchanged: the whole run of complete
    // lines goes in at once.
    if (ascii && capture_ && !entryTotal_ && !entryNames_ && failingLines_.empty()) {
        const std::size_t last = chunk.find_last_of("\b\n\r");
        if (last != std::string_view::npos && last >= pos) {
            capture(chunk.substr(pos, last + 1 - pos));
            pos = last + 1;
        }
    }
    while (pos < chunk.size()) {
        const std::size_t stop = findTerminator(chunk, pos);
        if (stop == std::string_view::npos) {
            buffer_.append(chunk.substr(pos));
            break;
        }
        const std::string_view line = chunk.substr(pos, stop + 1 - pos);
        // ASCII lines are passed on as views into the chunk; other lines are decoded into line_
        // first.
        if (ascii) {
            handleText(line);
        } else {
            handleLine(line);
        }
        pos = stop + 1;
    }
    // A stream without line ends must not grow the buffer without limit.
    if (buffer_.size() > overflowLimit) {
        flushPiece(buffer_);
        buffer_.clear();
    }
}

void OutputScanner::finish() {
    if (!buffer_.empty()) {
        flushPiece(buffer_);
        buffer_.clear();
    }
    // After the leftover piece, the capture is given the collected output_ to end with.
    if (captureInto_) {
        captureInto_->end(output_);
    }
}

void OutputScanner::capture(std::string_view text) {
    // With a CapturedText the text goes there together with output_; otherwise it collects in
    // output_.
    if (captureInto_) {
        captureInto_->take(text, output_);
    } else {
        output_.append(text);
    }
}

void OutputScanner::flushPiece(std::string_view bytes) {
    // Unlike handleLine, this skips handleText: no flags, counters or filter apply to the piece.
    repairUtf8Into(bytes, line_);
    if (capture_) {
        capture(line_);
    } else {
        engine_.emit(line_);
    }
}

void OutputScanner::handleLine(std::string_view bytes) {
    repairUtf8Into(bytes, line_);
    handleText(line_);
}

void OutputScanner::handleText(std::string_view line) {
    // Line ends are stripped before comparing, so "Error\r\n" matches a failing line "Error". The
    // flag, once set, stays set.
    if (!failingLines_.empty()) {
        std::string_view bare = line;
        while (!bare.empty() && isTerminator(bare.back())) {
            bare.remove_suffix(1);
        }
        for (const std::string& failing : failingLines_) {
            sawFailingLine_ = sawFailingLine_ || bare == failing;
        }
    }
    if (!sawNameTooLong_ && line.find("File name too long") != std::string_view::npos) {
        sawNameTooLong_ = true;
    }
    if (!sawReadOnly_ && line.find("Read-only file system") != std::string_view::npos) {
        sawReadOnly_ = true;
    }
    if (!sawFileTooLarge_ && line.find("File too large") != std::string_view::npos) {
        sawFileTooLarge_ = true;
    }
    // Lines beginning with "x " are counted as entries. Example: the third of ten gives progress
    // 0.3, and progress stays at most 0.99.
    if ((entryTotal_ || entryNames_) && line.starts_with("x ")) {
        ++counter_;
        engine_.entryProgress(trimWhitespace(line.substr(2)), counter_, entryTotal_.value_or(0));
        if (entryTotal_) {
            engine_.progress(std::min(counter_ / total_, 0.99));
        }
    }
    if (capture_) {
        capture(line);
        return;
    }
    // Plain ASCII ends are trimmed here; anything else takes the full rule.
    // Backspaces count as blanks: 7-Zip's progress output is full of lines
    // that hold nothing else.
    const auto asciiSpace = [](char c) { return c == ' ' || (c >= '\b' && c <= '\r'); };
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && asciiSpace(line[begin])) {
        ++begin;
    }
    while (end > begin && asciiSpace(line[end - 1])) {
        --end;
    }
    // When both ends left by the ASCII trim are ASCII, that trim is final; otherwise
    // trimWhitespace applies its fuller rule, for example to a line ending in a non-ASCII space.
    const bool plainEnds = begin == end || ((static_cast<unsigned char>(line[begin]) & 0x80) == 0 &&
                                            (static_cast<unsigned char>(line[end - 1]) & 0x80) == 0);
    const std::string_view trimmed = plainEnds ? line.substr(begin, end - begin) : trimWhitespace(line);
    // These prefixes report an entry name with no count (0 of 0).
    if (trimmed.starts_with("- ") || trimmed.starts_with("Extracting  ") || trimmed.starts_with("Adding  ")) {
        engine_.entryProgress(trimmed, 0, 0);
    }
    // Lines holding only blanks, backspaces and line ends reach neither the filter nor the log.
    if (trimmed.empty()) {
        return;
    }
    if (filter_) {
        std::string_view bare = line;
        while (!bare.empty() && isTerminator(bare.back())) {
            bare.remove_suffix(1);
        }
        // The filter gets the line without its terminators: a replacement is logged with a line
        // feed, an empty one drops the line, and nullopt falls through to log the original line
        // with its own ending.
        if (std::optional<std::string> replaced = filter_->replace(bare)) {
            if (!replaced->empty()) {
                engine_.emit(*replaced + "\n");
            }
            return;
        }
    }
    engine_.emit(line);
}

} // namespace loomia
