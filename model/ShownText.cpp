/*
 * Turns a German key into the text a person reads, one line at a time. Each line is looked up in
 * the platform wording, then in the direct texts, and otherwise in the text table, and the results
 * are joined again with newlines.
 */
#include "model/ShownText.h"

#include "model/AppText.h"
#include "model/DirectTexts.h"
#include "model/PlatformWords.h"

namespace loomia {

namespace {

std::string lineText(std::string_view german, std::string_view language) {
    const bool english = language == "en";
    if (const PlatformWording* wording = platformWording(german)) {
        // Any language other than exactly "en" gets the desktop's German wording.
        if (!english) {
            return std::string(wording->shownGerman);
        }
        // A platform entry with an empty English wording falls through to the text table.
        if (!wording->shownEnglish.empty()) {
            return std::string(wording->shownEnglish);
        }
    } else if (const DirectText* direct = directText(german)) {
        return std::string(english ? direct->english : direct->german);
    }
    return AppText::text(german, language);
}

} // namespace

std::string shownText(std::string_view german, std::string_view language) {
    // No table text spans lines, so a text of several lines is its lines.
    std::string result;
    for (std::size_t start = 0;;) {
        // When no newline is left, end is npos and end - start wraps around, so substr takes the
        // rest; "a\nb" gives "a", then start 2 and "b".
        const std::size_t end = german.find('\n', start);
        result += lineText(german.substr(start, end - start), language);
        if (end == std::string_view::npos) {
            return result;
        }
        result += '\n';
        start = end + 1;
    }
}

} // namespace loomia
