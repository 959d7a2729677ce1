#include "ui/text/UiText.h"

#include "model/AppText.h"
#include "model/ArchiveModel.h"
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
    return QString::fromStdString(model.errorMessage());
}

} // namespace loomia
