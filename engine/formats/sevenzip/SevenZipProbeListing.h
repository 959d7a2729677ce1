#pragma once

#include "engine/formats/sevenzip/SevenZipTechnicalListing.h"

#include <cstddef>
#include <string_view>

namespace loomia {

// What a probe before an extraction learns from 7-Zip's technical listing,
// decided line by line as the listing streams: its memory does not grow
// with the number of entries.
class SevenZipProbeListing final : public SevenZipTechnicalListing {
public:
    // An entry's record says "Encrypted = +".
    bool encryptedEntry() const { return encryptedEntry_; }
    // The entries' records ("Path" lines).
    std::size_t entries() const { return entries_; }

private:
    void field(std::string_view key, std::string_view value) override;
    void recordEnd() override {}

    bool encryptedEntry_ = false;
    std::size_t entries_ = 0;
};

} // namespace loomia
