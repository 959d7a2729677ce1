#pragma once

#include <string>
#include <vector>

namespace loomia {

// How a password reaches 7zz.  Without a "-p" switch 7zz asks for the
// password on standard input when, and only when, it needs one, so the
// password is written there and stays off the process command line.  An
// empty password is sent as "-", the same stand-in the command-line form
// "-p-" gives, so an encrypted archive fails with "Wrong password" instead
// of waiting for input.  A password with a line break cannot be one line of
// input and falls back to the "-p" argument.
struct SevenZipPassword {
    std::vector<std::string> arguments; // to insert before "--"
    std::string stdinPayload;
};

inline SevenZipPassword sevenZipPassword(const std::string& password) {
    const std::string value = password.empty() ? "-" : password;
    if (value.find_first_of("\r\n") != std::string::npos) {
        return {{"-p" + value}, {}};
    }
    return {{}, value + "\n"};
}

} // namespace loomia
