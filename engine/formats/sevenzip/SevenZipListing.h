#pragma once

#include "engine/ArchiveEntry.h"
#include "engine/CapturedText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomia {

// Reads the 7-Zip technical listing ("7zz l -slt -ba") as the tool writes it
// and forms each row as soon as its record ends, so the listing text is never
// held whole.  Rows get the ids "entry-0", "entry-1", ... in the order kept.
// Lines that belong to no record (7-Zip's messages) are kept for the log.
class SevenZipListing final : public CapturedText {
public:
    void take(std::string_view piece, std::string& kept) override;
    void end(std::string& kept) override;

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

    // Hands on every complete line of text; returns the length used.
    std::size_t lines(std::string_view text, std::string& kept);
    void line(std::string_view text, std::string_view withEnd, std::string& kept);
    void flush();
    void form();

    std::vector<ArchiveEntry> rows_;
    Record record_;
    // The start of a line whose end has not arrived yet.
    std::string pending_;
};

} // namespace loomia
