#pragma once

#include "engine/ArchiveFailure.h"

#include <string>
#include <string_view>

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

} // namespace loomia
