/*
 * Counts the "Path" fields as entries and notes any "Encrypted = +" field while the listing
 * streams.
 */
#include "engine/formats/sevenzip/SevenZipProbeListing.h"

namespace loomia {

void SevenZipProbeListing::field(std::string_view key, std::string_view value) {
    if (key == "Path") {
        ++entries_;
    } else if (key == "Encrypted" && value == "+") {
        encryptedEntry_ = true;
    }
}

} // namespace loomia
