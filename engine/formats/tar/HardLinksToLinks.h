#pragma once

#include "engine/CapturedText.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace loomia {

// Where the tools cannot be confined (see ToolConfinement), an archive with
// a hard link to one of its own symbolic links is not extracted: the system
// TAR makes the hard link (to the link itself) and then sets the entry's
// mode through it, on whatever file the link points at, far outside the
// target.  This reads the system TAR's verbose listing ("-tvO") as it
// streams and finds such a hard link.  A name may itself hold " -> " or
// " link to ", so every way of reading a line counts: it errs on the side
// of refusing.
class HardLinksToLinks final : public CapturedText {
public:
    explicit HardLinksToLinks(std::string messagePrefix);

    void take(std::string_view piece, std::string& kept) override;
    void end(std::string& kept) override;

    // The first such hard link, as the listing shows it ("h link to f"), or
    // the link a hard link listed before it points at.
    const std::optional<std::string>& found() const { return found_; }
    // The number of entries listed.
    std::size_t entries() const { return entries_; }

private:
    void line(std::string_view text, std::string& kept);

    const std::string messagePrefix_;
    std::string pending_;
    // What each symbolic link may be called, and what each hard link may
    // point at; a match is looked for at the end (a TAR names a hard link's
    // target before it, a listing of another kind may not).
    std::unordered_set<std::string> linkNames_;
    std::unordered_set<std::string> hardLinkTargets_;
    std::optional<std::string> found_;
    std::size_t entries_ = 0;
};

// The failure when such an archive is refused; the hard link follows on a
// line of its own.
inline constexpr std::string_view hardLinkToLinkMessage =
    "Das Archiv enthält eine harte Verknüpfung auf eine symbolische Verknüpfung. Es wird hier nicht "
    "entpackt, "
    "weil das System die Entpackwerkzeuge nicht abschotten kann:";

} // namespace loomia
