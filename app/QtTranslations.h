#pragma once

#include <QTranslator>

#include <memory>
#include <string>

namespace loomia {

// Qt's own texts (the file and folder dialogs, standard buttons, context
// menus of text fields) in the interface language, from the translations
// the system's Qt ships (Debian: qt6-translations-l10n).  English needs
// none; a language without a file leaves Qt's English.
class QtTranslations {
public:
    QtTranslations() = default;
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;
    ~QtTranslations();

    // Replaces the installed translation by that of `language` ("de", "en").
    void apply(const std::string& language);

private:
    std::unique_ptr<QTranslator> translator_;
};

} // namespace loomia
