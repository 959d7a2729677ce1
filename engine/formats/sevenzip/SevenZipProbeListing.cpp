#include "engine/formats/sevenzip/SevenZipProbeListing.h"

#include <algorithm>
#include <array>

namespace loomia {

namespace {

bool containsIgnoringAsciiCase(std::string_view text, std::string_view lowerWord) {
    return std::search(text.begin(), text.end(), lowerWord.begin(), lowerWord.end(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           }) != text.end();
}

} // namespace

void SevenZipProbeListing::field(std::string_view key, std::string_view value) {
    if (key == "Path") {
        ++entries_;
    } else if (key == "Encrypted" && value == "+") {
        encryptedEntry_ = true;
    }
}

void SevenZipProbeListing::anyLine(std::string_view line) {
    static constexpr std::array<std::string_view, 2> complaints{"wrong password", "encrypted archive"};
    if (!passwordComplaint_) {
        passwordComplaint_ = std::any_of(complaints.begin(), complaints.end(), [line](std::string_view word) {
            return containsIgnoringAsciiCase(line, word);
        });
    }
}

} // namespace loomia
