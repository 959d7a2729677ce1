#pragma once

#include <string>
#include <string_view>

namespace loomia {

// Finds a tool's password question in its terminal output, so that it can be
// answered and kept out of what the tool is shown to say.  The question may
// arrive cut into pieces: a possible beginning of it at the end of a chunk is
// held back until the next chunk shows whether it is one.
class PromptWatch {
public:
    explicit PromptWatch(std::string prompt) : prompt_(std::move(prompt)) {}

    // Appends the chunk's text without the questions to passOn; returns how
    // many questions it held.
    int feed(std::string_view chunk, std::string& passOn);
    // What is still held back at the end of the output.
    std::string finish();

private:
    const std::string prompt_;
    std::string pending_;
    // The tool ends the hidden answer with a line feed of its own.
    bool swallowLineEnd_ = false;
};

} // namespace loomia
