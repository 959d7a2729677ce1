#pragma once

#include "engine/CapturedText.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace loomia {

// 7-Zip's technical listing ("7zz l -slt"), read line by line as the tool
// writes it, so the text is never held whole.  Without "-ba" the listing
// starts with a preamble (banner, the scan, "Listing archive: …"), then
// "--" and the archive's own record, where 7-Zip names what is wrong with
// the archive ("ERRORS:" / "Unexpected end of archive"), then "----------"
// and one record per entry.  With "-ba" only the entries' records and the
// messages are left.  The entries' "Key = Value" lines go to the subclass;
// the messages (every other non-empty line, without the preamble and the
// separators) are kept for the log.
class SevenZipTechnicalListing : public CapturedText {
public:
    // The messages kept of one run are capped at this many bytes: a damaged
    // archive's complaints must not grow with its number of entries.
    static constexpr std::size_t keptLimit = 64 * 1024;

    void take(std::string_view piece, std::string& kept) final;
    void end(std::string& kept) final;

    // 7-Zip complained about the password ("Wrong password", "Cannot open
    // encrypted archive"): the names are encrypted, and the password given
    // (or the stand-in "-") did not open them.
    bool passwordComplaint() const { return passwordComplaint_; }

protected:
    // One "Key = Value" line of an entry's record.
    virtual void field(std::string_view key, std::string_view value) = 0;
    // An empty line between the entries' records, and the end of the text.
    virtual void recordEnd() = 0;

private:
    enum class Part { preamble, archive, entries };

    // Hands on every complete line of text; returns the length used.
    std::size_t lines(std::string_view text, std::string& kept);
    void line(std::string_view text, std::string_view withEnd, std::string& kept);
    static void keep(std::string_view withEnd, std::string& kept);

    Part part_ = Part::preamble;
    bool recordsSeen_ = false;
    bool passwordComplaint_ = false;
    // The start of a line whose end has not arrived yet.
    std::string pending_;
};

} // namespace loomia
