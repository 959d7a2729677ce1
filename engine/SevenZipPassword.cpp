#include "engine/SevenZipPassword.h"

namespace loomia {

namespace {

// 7-Zip reads one line; a password that holds a line end itself can only be
// given as the switch's value.
bool fitsOneLine(const std::string& password) {
    return password.find_first_of("\r\n") == std::string::npos;
}

} // namespace

SevenZipPassword sevenZipReadPassword(const std::string& password, std::string_view whenEmpty) {
    if (password.empty()) {
        return {{std::string(whenEmpty)}, {}};
    }
    if (!fitsOneLine(password)) {
        return {{"-p" + password}, {}};
    }
    return {{}, password + "\n"};
}

SevenZipPassword sevenZipPackPassword(const std::string& password) {
    if (password.empty()) {
        return {};
    }
    if (!fitsOneLine(password)) {
        return {{"-p" + password}, {}};
    }
    return {{"-p"}, password + "\n"};
}

} // namespace loomia
