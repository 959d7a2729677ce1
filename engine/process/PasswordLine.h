#pragma once

#include "engine/ArchiveFailure.h"

#include <string.h>

#include <string>
#include <string_view>
#include <utility>

namespace loomia {

inline constexpr std::string_view passwordLineBreakMessage =
    "Ein Passwort mit Zeilenumbruch kann diesem Archivwerkzeug nicht übergeben werden.";

// A tool that reads its password as one line (from standard input or a
// terminal) cannot take one that holds one of `breaks`.  Such a password is
// refused: the only other way in would be the command line, which every user
// of the computer can read.
inline void requireOneLine(const std::string& password, std::string_view breaks) {
    if (password.find_first_of(breaks) != std::string::npos) {
        throw ArchiveFailure(std::string(passwordLineBreakMessage));
    }
}

// Overwrites a copy of a password, its whole buffer, with zeros (in a way the
// compiler keeps) and empties it, so it does not linger in memory after use.
inline void wipePassword(std::string& text) noexcept {
    text.resize(text.capacity());
    ::explicit_bzero(text.data(), text.size());
    text.clear();
}

// Wipes a copy of a password on every way out of a scope.
class WipedOnExit {
public:
    explicit WipedOnExit(std::string& text) : text_(text) {}
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;
    ~WipedOnExit() { wipePassword(text_); }

private:
    std::string& text_;
};

// A password held for a while by several parties (log lines are cleaned of
// it as they arrive), shared as one buffer that is wiped when it goes.
struct HeldPassword {
    explicit HeldPassword(std::string password) : text(std::move(password)) {}
    HeldPassword(const HeldPassword&) = delete;
    HeldPassword& operator=(const HeldPassword&) = delete;
    ~HeldPassword() { wipePassword(text); }

    std::string text;
};

} // namespace loomia
