#pragma once

#include <span>
#include <string_view>

namespace loomia {

// A text that the windows choose by the interface language directly rather
// than through the table (the update windows, a count or a size): its
// German form, which is its key, and its English form.
struct DirectText {
    std::string_view german;
    std::string_view english;
};

// Every such text, and the one for a German key (null for none).
std::span<const DirectText> directTexts();
const DirectText* directText(std::string_view german);

} // namespace loomia
