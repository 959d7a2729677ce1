// Texts that name places of another desktop show this desktop's words in
// both languages; every other text is the table's.
#include "ui/text/UiText.h"
#include "PreviewModel.h"
#include "model/AppText.h"
#include "model/DirectTexts.h"
#include "model/OrbVersion.h"
#include "model/PlatformWords.h"

#include <QTest>

#include <array>
#include <set>

using namespace loomia;

namespace {

// Words that name the other desktop's places, as they appear in the table.
constexpr std::array germanPlaceWords =
    std::to_array<std::string_view>({"Finder", "Dock", "Programme ", "Menüleiste", "Anmeldeobjekte", " Mac",
                                     "macOS", "Intel", "Apple Silicon", "Systemeinstellungen", "Ablage"});
// The search below is case-sensitive, so both capitalisations of a term are listed; a word with a
// leading space matches only after a space.
constexpr std::array englishPlaceWords =
    std::to_array<std::string_view>({"Finder", "Dock", "Applications", "menu bar", "Menu Bar", "Login Items",
                                     " Mac", "macOS", "Apple Silicon", "system settings", "System Settings"});

// True when any word appears anywhere in the text as a case-sensitive substring.
bool namesPlace(std::string_view text, const auto& words) {
    for (std::string_view word : words) {
        if (text.find(word) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

class UiTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyTableTextShowsNoPlaceOfAnotherDesktop() {
        // Both languages are produced from the German key through UiText::text, so platform
        // wordings that replace a table entry are checked as well.
        for (const auto& [german, english] : AppText::table()) {
            const std::string shownGerman = UiText::text(german, "de");
            const std::string shownEnglish = UiText::text(german, "en");
            // On failure the offending shown text is printed.
            QVERIFY2(!namesPlace(shownGerman, germanPlaceWords), shownGerman.c_str());
            QVERIFY2(!namesPlace(shownEnglish, englishPlaceWords), shownEnglish.c_str());
        }
    }

    // Texts the windows choose by the language directly (the update windows,
    // counts and sizes) take the same path: German or, for exactly "en",
    // English, never a place of another desktop, and never a second entry
    // for a text the table has.
    void directTextsTakeTheSamePath() {
        // The table's German keys, for checking that direct texts do not duplicate them.
        std::set<std::string> keys;
        for (const auto& [german, english] : AppText::table()) {
            keys.insert(german);
        }
        for (const DirectText& text : directTexts()) {
            const std::string german(text.german);
            // A direct text must not also be a table key.
            QVERIFY2(!keys.contains(german), german.c_str());
            // "de" must give the German text unchanged and "en" its own English.
            QCOMPARE(UiText::text(text.german, "de"), german);
            QCOMPARE(UiText::text(text.german, "en"), std::string(text.english));
            QVERIFY2(!namesPlace(german, germanPlaceWords), german.c_str());
            // The German text is printed for both checks, so the failure names the entry.
            QVERIFY2(!namesPlace(text.english, englishPlaceWords), german.c_str());
        }
    }

    void everyWordingReplacesATableText() {
        std::set<std::string> keys;
        for (const auto& [german, english] : AppText::table()) {
            keys.insert(german);
        }
        // Each platform wording must replace a text the table has and show German different from
        // the original.
        for (const PlatformWording& wording : platformWordings()) {
            QVERIFY2(keys.contains(std::string(wording.german)), std::string(wording.german).c_str());
            QVERIFY(wording.shownGerman != wording.german);
        }
    }

    void theModelsLanguageChoosesTheForm_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("german");
        QTest::addColumn<QString>("shown");
        QTest::newRow("tray, German") << "de"
                                      << "Menüleisten-Symbol anzeigen"
                                      << "Symbol im Infobereich anzeigen";
        QTest::newRow("tray, English") << "en"
                                       << "Menüleisten-Symbol anzeigen"
                                       << "Show tray icon";
        QTest::newRow("autostart, German") << "de"
                                           << "Anmeldeobjekte öffnen"
                                           << "Autostart-Ordner öffnen";
        // The table's English already names the autostart folder.
        QTest::newRow("autostart, English") << "en"
                                            << "Anmeldeobjekte öffnen"
                                            << "Open autostart folder";
        // The tray icon is an archive box, not the letters RAR.
        const char* trayText =
            "Das RAR-Symbol öffnet Packen, Entpacken und Beenden. Wenn das Symbol sichtbar ist, "
            "bleibt Loomia nach dem Schließen des Hauptfensters erreichbar.";
        QTest::newRow("tray icon text, German")
            << "de" << trayText
            << "Das Symbol im Infobereich öffnet Packen, Entpacken und Beenden. Wenn das Symbol sichtbar "
               "ist, "
               "bleibt Loomia nach dem Schließen des Hauptfensters erreichbar.";
        QTest::newRow("tray icon text, English") << "en" << trayText
                                                 << "The tray icon offers Pack, Extract and Quit. When the "
                                                    "icon is visible, Loomia remains available "
                                                    "after closing the main window.";
        QTest::newRow("file manager, German") << "de"
                                              << "Im Finder zeigen"
                                              << "Im Dateimanager zeigen";
        QTest::newRow("file manager, English") << "en"
                                               << "Im Finder zeigen"
                                               << "Show in file manager";
        // A language code other than "en", here "fr", gives the German form.
        QTest::newRow("any other language is German") << "fr"
                                                      << "Menüleiste"
                                                      << "Infobereich";
        QTest::newRow("other texts, German") << "de"
                                             << "Abbrechen"
                                             << "Abbrechen";
        QTest::newRow("other texts, English") << "en"
                                              << "Abbrechen"
                                              << "Cancel";
        // Built from the current version at run time, so the expected text never needs changing
        // when the version changes.
        const QString version = QString::fromStdString("Version " + OrbVersion::current());
        QTest::newRow("a line outside the table, German")
            << "de" << version + "\nIntel & Apple Silicon" << version + "\nx86-64 & ARM64";
        QTest::newRow("a line outside the table, English")
            << "en" << version + "\nIntel & Apple Silicon" << version + "\nx86-64 & ARM64";
        // A text of several lines is translated line by line, and the empty line between them is
        // kept.
        QTest::newRow("every line on its own") << "en"
                                               << "Menüleiste\n\nAbbrechen"
                                               << "System Tray\n\nCancel";
        // A known prefix is translated while the file name after it is kept as it stands.
        QTest::newRow("prefix rules still apply") << "en"
                                                  << "Vorbereiten: Fotos.rar"
                                                  << "Preparing: Fotos.rar";
    }
    void theModelsLanguageChoosesTheForm() {
        QFETCH(QString, language);
        QFETCH(QString, german);
        QFETCH(QString, shown);
        PreviewModel preview;
        // The language is read from the model, so setting it before the call chooses the form.
        preview.model()->language.set(language.toStdString());
        QCOMPARE(UiText::tr(*preview.model(), german.toStdString()), shown);
    }

    void errorsNamingAnotherDesktopAreReworded() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        // With no error set the message is empty.
        QVERIFY(UiText::errorMessage(model).isEmpty());
        model.error.set("Finder konnte die Ausgabedatei nicht anzeigen.");
        QCOMPARE(UiText::errorMessage(model), "Der Dateimanager konnte die Ausgabedatei nicht anzeigen.");
        model.language.set("en");
        QCOMPARE(UiText::errorMessage(model), "The file manager could not show the output file.");
        model.error.set("Die Ausgabedatei wurde nicht gefunden.");
        // A text without platform words comes out the same as the model's own errorMessage().
        QCOMPARE(UiText::errorMessage(model), QString::fromStdString(model.errorMessage()));
        QCOMPARE(UiText::errorMessage(model), "The output file could not be found.");
    }

    // A name quoted in an error reads as it is: its bidirectional override
    // shows as an escape; the message keeps its own lines.
    void errorsShowTheControlCharactersOfNamesTheyQuote() {
        PreviewModel preview;
        ArchiveModel& model = *preview.model();
        // U+202E in the name is shown as its code point in angle brackets, while the newline
        // passes through as a line break.
        model.error.set("photo\u202Egnp.exe\nVorgang fehlgeschlagen");
        QCOMPARE(UiText::errorMessage(model), "photo<U+202E>gnp.exe\nVorgang fehlgeschlagen");
    }
};

QTEST_MAIN(UiTextTest)
#include "UiTextTest.moc"
