#pragma once

#include "engine/process/PromptWatch.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomia::xad {

using LineHandler = std::function<void(std::string_view line)>;

// Runs lsar or unar to its end and hands over each output line (standard
// output and standard error, without the line end).  Returns the exit
// status, which is not 0 when the tool was killed by a signal.
//
// unar and lsar take a password only as "-p" on their command line, or by
// asking for it when both standard input and standard output are a
// terminal.  With a password the tool therefore runs in a session of its own
// on a pseudo-terminal, and the password answers that question; the
// question itself never reaches the handler.
// `onPartial`, when given, sees the line still being written after each
// piece of output (the tools write "name... " before working on an entry).
int runXad(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
           const std::optional<std::string>& password, const LineHandler& onLine,
           const LineHandler& onPartial = {});

struct XadOutput {
    int status = 0;
    std::string text;
};
// Runs the tool without a terminal and returns everything it printed.
XadOutput captureXad(const std::filesystem::path& tool, const std::vector<std::string>& arguments);

// An archive path as an argument lsar and unar cannot take for an option.
std::string pathArgument(const std::filesystem::path& path);

// Termination signals (TERM, INT, HUP) sent to this program are passed on to
// the running tool's process group; once one arrived no further tool starts.
void forwardTerminationSignals();
bool terminationRequested();

// Strips the tools' password question from their output and splits it into
// lines.  feed() returns true when a question is waiting for an answer.
class PromptFilter {
public:
    explicit PromptFilter(LineHandler onLine, LineHandler onPartial = {})
        : onLine_(std::move(onLine)), onPartial_(std::move(onPartial)) {}

    // The tools' question, printed on their terminal without a line end.
    static constexpr std::string_view prompt = "Password (will not be shown): ";
    bool feed(std::string_view chunk);
    void finish();

private:
    LineHandler onLine_;
    LineHandler onPartial_;
    PromptWatch watch_{std::string(prompt)};
    std::string pending_;
};

} // namespace loomia::xad
