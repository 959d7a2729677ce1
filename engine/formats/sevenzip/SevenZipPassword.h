#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace loomia {

// How a password reaches 7-Zip.  7-Zip reads it from standard input when the
// -p switch is absent (reading) or has no value (packing), so it stays off the
// command line, where every user could read it in the process list.  Without
// a password, standard input stays the null device: a prompt then meets the
// end of input and fails instead of waiting.  A password that holds a line
// feed cannot be given this way and is refused (passwordLineBreakMessage).
struct SevenZipPassword {
    std::vector<std::string> arguments;
    std::string stdinPayload;
    // The payload holds the password: wiped once it was used.
    ~SevenZipPassword();
};

// For reading (l, t, x).  An empty password gives the switch `whenEmpty`
// ("-p" or "-p-"), which also keeps 7-Zip from prompting.
SevenZipPassword sevenZipReadPassword(const std::string& password, std::string_view whenEmpty);
// For packing ("a"): "-p" without value and the password on standard input;
// an empty password gives no switch at all.
SevenZipPassword sevenZipPackPassword(const std::string& password);

} // namespace loomia
