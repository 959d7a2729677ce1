/*
 * Keeps at most one Qt translator installed. apply removes the previous one first and installs a
 * new one only if its file loads. The destructor removes whatever is still installed.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace loomia {

QtTranslations::~QtTranslations() {
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
    }
}

void QtTranslations::apply(const std::string& language) {
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    // For English no translator is installed.
    if (language == "en") {
        return;
    }
    auto translator = std::make_unique<QTranslator>();
    // "qt_<language>" gathers qtbase and the other modules' files.
    if (translator->load(QLocale(QString::fromStdString(language)), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        translator_ = std::move(translator);
    }
}

} // namespace loomia
