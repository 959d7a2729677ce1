#include "ui/text/UiText.h"

#include "model/AppText.h"
#include "model/ArchiveModel.h"
#include "ui/style/QtStrings.h"
#include "ui/text/PlatformWords.h"

namespace loomia {

namespace {

std::string lineText(std::string_view german, std::string_view language) {
    const PlatformWording* wording = platformWording(german);
    if (!wording) {
        return AppText::text(german, language);
    }
    if (language != "en") {
        return std::string(wording->shownGerman);
    }
    return wording->shownEnglish.empty() ? AppText::text(german, language)
                                         : std::string(wording->shownEnglish);
}

} // namespace

std::string UiText::text(std::string_view german, std::string_view language) {
    // No table text spans lines, so a text of several lines is its lines.
    std::string result;
    for (std::size_t start = 0;;) {
        const std::size_t end = german.find('\n', start);
        result += lineText(german.substr(start, end - start), language);
        if (end == std::string_view::npos) {
            return result;
        }
        result += '\n';
        start = end + 1;
    }
}

QString UiText::tr(const ArchiveModel& model, std::string_view german) {
    return QString::fromStdString(text(german, model.language.get()));
}

QString UiText::errorMessage(const ArchiveModel& model) {
    const std::optional<std::string>& error = model.error.get();
    if (!error) {
        return {};
    }
    // An error that names a place of another desktop is one whole table text.
    if (platformWording(*error)) {
        return tr(model, *error);
    }
    return shownLines(model.errorMessage());
}

QString UiText::shownText(const ArchiveModel& model, std::string_view message) {
    return shownLines(text(message, model.language.get()));
}

} // namespace loomia
