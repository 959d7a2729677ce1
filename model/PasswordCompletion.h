#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace loomia {

// The answer function of one password question.  A worker waits until it is
// answered, so it answers exactly once: when called, or with none when it is
// replaced or destroyed unanswered (the question was superseded or the model
// went away).  Later calls do nothing.
class PasswordCompletion {
public:
    using Function = std::function<void(std::optional<std::string>)>;

    PasswordCompletion() = default;
    explicit PasswordCompletion(Function function) : function_(std::move(function)) {}
    PasswordCompletion(const PasswordCompletion&) = delete;
    PasswordCompletion& operator=(const PasswordCompletion&) = delete;
    PasswordCompletion(PasswordCompletion&& other) noexcept
        : function_(std::exchange(other.function_, nullptr)) {}
    PasswordCompletion& operator=(PasswordCompletion&& other) noexcept {
        if (this != &other) {
            decline();
            function_ = std::exchange(other.function_, nullptr);
        }
        return *this;
    }
    ~PasswordCompletion() { decline(); }

    explicit operator bool() const { return static_cast<bool>(function_); }

    void answer(std::optional<std::string> value) {
        if (Function function = std::exchange(function_, nullptr)) {
            function(std::move(value));
        }
    }

    // Answers none.  Out of line: inlined into an owner's destructor, the
    // empty answer trips GCC's maybe-uninitialized analysis under -O1.
    void decline();

private:
    Function function_;
};

} // namespace loomia
