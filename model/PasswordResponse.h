#pragma once

#include <optional>
#include <string>

namespace loomia {

// The answer to one password question, shared (std::shared_ptr) by the
// waiting worker and the main-thread completion that answers it.  The
// answer is written before the worker is released and read after, so the
// release itself orders the two; value stays none when the user cancels.
struct PasswordResponse {
    std::optional<std::string> value;
};

} // namespace loomia
