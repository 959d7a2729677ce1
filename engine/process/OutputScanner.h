#pragma once

#include "engine/ArchiveEngine.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomia {

// Turns a tool's combined output, chunk by chunk, into progress fractions,
// entry names and log lines (or a captured text).  Independent of processes
// so it can be tested and measured on its own.
class OutputScanner {
public:
    static constexpr std::size_t overflowLimit = 65536;

    OutputScanner(const ArchiveEngine& engine, bool capture, std::optional<int> entryTotal,
                  std::vector<std::string> failingLines = {}, CapturedText* captureInto = nullptr);

    // Without an entry total: the system TAR's "x " lines still report
    // their entry names (with no total), for a run whose progress comes
    // from elsewhere.
    void reportEntryNames() { entryNames_ = true; }
    // Lines go through the filter before the log (not when capturing).
    void filterThrough(OutputFilter* filter) { filter_ = filter; }

    // Reports the starting progress: none without entry counting, else 0.
    void start();
    void feed(std::string_view chunk);
    // Flushes a last line without terminator.
    void finish();

    // The captured text, or with a CapturedText what it kept.
    std::string& output() { return output_; }
    // Whether one of the failing lines was seen.
    bool sawFailingLine() const { return sawFailingLine_; }
    // Whether the tool said a name was too long for the file system (the
    // C library's message, which every tool prints in the tools' locale).
    bool sawNameTooLong() const { return sawNameTooLong_; }
    // Whether the tool was refused a change because the place is read-only
    // (for a confined tool: a place outside its folder).
    bool sawReadOnly() const { return sawReadOnly_; }
    // Whether a file the tool wrote could not grow ("File too large": for a
    // tool under a file size limit, the free space would not have held it).
    bool sawFileTooLarge() const { return sawFileTooLarge_; }

private:
    void scanPercentage(std::string_view chunk);
    // A line as raw bytes (repaired first), or already known to be valid text.
    void handleLine(std::string_view bytes);
    void handleText(std::string_view line);
    void flushPiece(std::string_view bytes);
    void capture(std::string_view text);

    const ArchiveEngine& engine_;
    const bool capture_;
    const std::optional<int> entryTotal_;
    const double total_;
    const std::vector<std::string> failingLines_;
    CapturedText* const captureInto_;
    bool sawFailingLine_ = false;
    bool entryNames_ = false;
    OutputFilter* filter_ = nullptr;
    bool sawNameTooLong_ = false;
    bool sawReadOnly_ = false;
    bool sawFileTooLarge_ = false;
    int counter_ = 0;
    std::string tail_;
    std::string buffer_;
    std::string line_;
    std::string output_;
};

} // namespace loomia
