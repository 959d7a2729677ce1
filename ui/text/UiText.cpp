/*
 * Each accessor resolves its text through shownText with the model's current language, then
 * converts it for Qt with shownLines or QString::fromStdString.
 */
#include "ui/text/UiText.h"

#include "model/AppText.h"
#include "model/ArchiveModel.h"
#include "model/PlatformWords.h"
#include "model/ShownText.h"
#include "ui/style/QtStrings.h"

namespace loomia {

std::string UiText::text(std::string_view german, std::string_view language) {
    return loomia::shownText(german, language);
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
