#include "engine/formats/tar/SpecialFileRefusals.h"

#include "engine/files/SpecialFiles.h"

namespace loomia {

SpecialFileRefusals::SpecialFileRefusals(std::string messagePrefix)
    : messagePrefix_(std::move(messagePrefix)),
      delayedExit_(messagePrefix_ + "Error exit delayed from previous errors.") {}

std::optional<std::string> SpecialFileRefusals::replace(std::string_view line) {
    if (line.starts_with("x ")) {
        constexpr std::string_view refusal = ": Can't create '";
        constexpr std::string_view reason = "': Operation not permitted";
        const std::size_t at = line.rfind(refusal);
        if (at != std::string_view::npos && line.ends_with(reason)) {
            ++refused_;
            return std::string(skippedSpecialPrefix) + std::string(line.substr(2, at - 2));
        }
        problem_ = problem_ || line.find(": ") != std::string_view::npos;
        return std::nullopt;
    }
    if (line == delayedExit_ && forgiven()) {
        return std::string(); // the only errors were refusals
    }
    problem_ = problem_ || line.starts_with(messagePrefix_);
    return std::nullopt;
}

} // namespace loomia
