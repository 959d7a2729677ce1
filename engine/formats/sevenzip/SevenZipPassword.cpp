#include "engine/formats/sevenzip/SevenZipPassword.h"

#include "engine/process/PasswordLine.h"

namespace loomia {

SevenZipPassword::~SevenZipPassword() {
    wipePassword(stdinPayload);
}

// 7-Zip reads the password up to the first line feed; a carriage return
// stays part of it.

SevenZipPassword sevenZipReadPassword(const std::string& password, std::string_view whenEmpty) {
    if (password.empty()) {
        return {{std::string(whenEmpty)}, {}};
    }
    requireOneLine(password, "\n");
    return {{}, password + "\n"};
}

SevenZipPassword sevenZipPackPassword(const std::string& password) {
    if (password.empty()) {
        return {};
    }
    requireOneLine(password, "\n");
    return {{"-p"}, password + "\n"};
}

} // namespace loomia
