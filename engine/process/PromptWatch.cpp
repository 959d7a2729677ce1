/*
 * Removes every occurrence of the prompt from text that arrives in chunks, counts them and passes
 * the rest on. pending_ carries text over from one call to the next: a tail that could be the
 * start of the prompt, so that a prompt split across chunks is still found.
 */
#include "engine/process/PromptWatch.h"

#include <algorithm>

namespace loomia {

int PromptWatch::feed(std::string_view chunk, std::string& passOn) {
    pending_ += chunk;
    int questions = 0;
    std::size_t start = 0;
    for (;;) {
        // The line feed after a prompt is dropped even when it arrives only with the next chunk;
        // any other byte just clears the flag.
        if (swallowLineEnd_ && start < pending_.size()) {
            if (pending_[start] == '\n') {
                ++start;
            }
            swallowLineEnd_ = false;
        }
        const std::size_t at = pending_.find(prompt_, start);
        if (at == std::string::npos) {
            break;
        }
        passOn.append(pending_, start, at - start);
        start = at + prompt_.size();
        swallowLineEnd_ = true;
        ++questions;
    }
    // Hold back the longest end that could still grow into the question.
    std::size_t keep = std::min(prompt_.size() - 1, pending_.size() - start);
    // Example: with the prompt "Enter:" and pending_ ending in "En", keep starts at 5 and shrinks
    // until the tail equals the prompt's start, so 2 bytes stay held.
    while (keep > 0 && std::string_view(pending_).substr(pending_.size() - keep) !=
                           std::string_view(prompt_).substr(0, keep)) {
        --keep;
    }
    passOn.append(pending_, start, pending_.size() - start - keep);
    pending_.erase(0, pending_.size() - keep);
    return questions;
}

std::string PromptWatch::finish() {
    std::string rest;
    rest.swap(pending_);
    return rest;
}

} // namespace loomia
