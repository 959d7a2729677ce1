#pragma once

#include <span>
#include <string_view>

namespace loomia {

// One table text that names a place of another desktop, with the wording
// shown here.  An empty `english` keeps the table's English, which already
// names this desktop's place.
struct PlatformWording {
    std::string_view german;
    std::string_view shownGerman;
    std::string_view shownEnglish;
};

// The wording for the German key `german`, or null when the table's text
// holds as it is.
const PlatformWording* platformWording(std::string_view german);
// Every such table text (lines outside the table are not listed).
std::span<const PlatformWording> platformWordings();

} // namespace loomia
