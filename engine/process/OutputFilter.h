#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace loomia {

// Sees a tool's output lines before they reach the log and may change what
// its exit status means: for a tool whose own ways of reporting need
// reading (RunOptions::outputFilter).
class OutputFilter {
public:
    virtual ~OutputFilter() = default;
    // The text to log for a line (given without its line end) instead of the
    // line; nullopt logs the line as it is, the empty text drops it.
    virtual std::optional<std::string> replace(std::string_view line) = 0;
    // The status the run counts with, given the tool's exit status.
    virtual int status(int toolStatus) const { return toolStatus; }
    // The message to fail with although the tool ended well (it reported
    // trouble and went on); nullopt when there was none.
    virtual std::optional<std::string> failure() const { return std::nullopt; }
};

} // namespace loomia
