#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace loomia {

// The German-English text table.  Every text is German and is its own key;
// English is shown only when the language is exactly "en".
class AppText {
public:
    AppText() = delete;

    // One text: the whole-text row, else the first matching prefix rule,
    // else the suffix rule, else the text unchanged.
    static std::string text(std::string_view text, std::string_view language);
    // Translates each line feed-separated piece on its own; line feeds,
    // empty pieces included, are kept.
    static std::string lines(std::string_view text, std::string_view language);

    // The completed table in its order, as (German, English) pairs.
    static std::vector<std::pair<std::string, std::string>> table();
};

} // namespace loomia
