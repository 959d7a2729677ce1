#pragma once

#include "engine/ArchiveEntry.h"
#include "engine/formats/sevenzip/SevenZipTechnicalListing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomia {

// Reads the 7-Zip technical listing as the tool writes it and forms each
// row as soon as its record ends, so the listing text is never held whole.
// Rows get the ids "entry-0", "entry-1", ... in the order kept.
class SevenZipListing final : public SevenZipTechnicalListing {
public:
    // Room for this many rows, when the memory can be had (the count may
    // come from the archive itself); a guess far above what comes is given back.
    void reserve(std::size_t rows);
    std::vector<ArchiveEntry> takeRows();

private:
    // The keys a row is made of, the last of each kind; every other key is read past.
    struct Record {
        bool hasPath = false;
        std::string path;
        bool folderPlus = false;
        bool attributesD = false;
        bool modeD = false;
        std::optional<std::uint64_t> size;
        std::string modified;
    };

    void field(std::string_view key, std::string_view value) override;
    void recordEnd() override;
    void form();

    std::vector<ArchiveEntry> rows_;
    Record record_;
};

} // namespace loomia
