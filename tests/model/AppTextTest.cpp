/*
 * Checks AppText, which maps the German interface texts to English: text returns the English row
 * only when the language is exactly "en" and returns the German unchanged otherwise, while lines
 * applies text to each line-feed-separated line. The table is checked for distinct, non-empty keys
 * and against fixture files that list every quoted German text with its English form and the
 * wording that replaces macOS place names. Other tests cover prefix and suffix rules for texts
 * with variable parts, rows that carry the current version, a first use from several threads at
 * once, and English rows for the engine's own messages.
 */
#include "model/AppText.h"
#include "engine/ArchiveEngine.h"
#include "engine/files/ExtractionTarget.h"
#include "engine/formats/tar/HardLinksToLinks.h"
#include "engine/process/WriteWatch.h"
#include "model/AppTextTable.h"
#include "model/OrbVersion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using loomia::AppText;

namespace {

struct QuotedPair {
    std::string kind;
    std::string german;
    std::string english;
};

// Reads a fixture below LOOMIA_TEST_FIXTURES, skipping empty lines and lines that start with '#'.
// Every tab splits a field, so "a\t\tb" gives the three fields "a", "" and "b".
std::vector<std::vector<std::string>> readTsv(const std::string& name) {
    std::ifstream in(std::string(LOOMIA_TEST_FIXTURES) + "/apptext/" + name);
    // A missing file is reported as a test failure, but the function still returns, with no rows.
    EXPECT_TRUE(in) << name;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        std::vector<std::string> fields;
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            // On the last field tab is npos, so the length overflows to a huge value and substr
            // takes the rest of the line.
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) {
                break;
            }
            start = tab + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

// Every German text quoted with its English form, extracted once.
std::vector<QuotedPair> quotedPairs() {
    std::vector<QuotedPair> pairs;
    for (auto& fields : readTsv("pairs.tsv")) {
        // Each row must hold a kind, the German text and the English text.
        EXPECT_EQ(fields.size(), 3u);
        pairs.push_back({fields.at(0), fields.at(1), fields.at(2)});
    }
    return pairs;
}

// English forms that say "file manager" / "system settings" where the
// quoted form names a macOS place: quoted English -> form used.
std::map<std::string, std::string> linuxForms() {
    std::map<std::string, std::string> forms;
    for (auto& fields : readTsv("linux-forms.tsv")) {
        EXPECT_EQ(fields.size(), 2u);
        forms.emplace(fields.at(0), fields.at(1));
    }
    return forms;
}

} // namespace

// The row count must equal appTextRowCount, so adding a row means updating that constant too.
TEST(AppText, TableHasDistinctKeysInEveryRow) {
    const auto table = AppText::table();
    ASSERT_EQ(table.size(), loomia::appTextRowCount);
    std::set<std::string> keys;
    for (const auto& [german, english] : table) {
        EXPECT_FALSE(german.empty());
        EXPECT_FALSE(english.empty()) << german;
        EXPECT_TRUE(keys.insert(german).second) << "duplicate key: " << german;
    }
}

TEST(AppText, EveryQuotedPairMapsToItsEnglishForm) {
    const auto forms = linuxForms();
    std::set<std::string> formsUsed;
    const auto table = AppText::table();
    const auto pairs = quotedPairs();
    // Over 200 pairs guards against a fixture that failed to load and would otherwise let the loop
    // pass with nothing checked.
    ASSERT_GT(pairs.size(), 200u);
    for (const QuotedPair& pair : pairs) {
        std::string expected = pair.english;
        // Where the quoted English names a macOS place, the expected form comes from
        // linux-forms.tsv, and that form is recorded as used.
        if (auto form = forms.find(pair.english); form != forms.end()) {
            expected = form->second;
            formsUsed.insert(pair.english);
        }
        // A "whole" pair is a complete text; "opening" and "ending" pairs are the fixed start or
        // end of a text with variable parts.
        if (pair.kind == "whole") {
            EXPECT_EQ(AppText::text(pair.german, "en"), expected) << pair.german;
            EXPECT_EQ(AppText::text(pair.german, "de"), pair.german);
            continue;
        }
        ASSERT_TRUE(pair.kind == "opening" || pair.kind == "ending") << pair.kind;
        const bool opening = pair.kind == "opening";
        int rows = 0;
        for (const auto& [german, english] : table) {
            if (opening ? german.starts_with(pair.german) : german.ends_with(pair.german)) {
                ++rows;
                EXPECT_TRUE(opening ? english.starts_with(expected) : english.ends_with(expected)) << english;
                EXPECT_EQ(AppText::text(german, "en"), english);
            }
        }
        // Each start or end must match exactly one table row, so a fragment shared by two rows
        // fails here.
        EXPECT_EQ(rows, 1) << pair.german;
    }
    // A Linux form that no quoted pair used would be a stale line in linux-forms.tsv.
    EXPECT_EQ(formsUsed.size(), forms.size()) << "a Linux form replaces no quoted text";
}

TEST(AppText, RulesForTextsWithVariableParts) {
    struct Case {
        const char* german;
        const char* english;
    };
    // Notable cases: "Vorbereiten:" without a space and "Abgebrochen" without the period find no
    // row and come back unchanged, and "12 Archiveinträge gelesen." stays German while the WPRESS
    // version of that sentence is translated.
    const Case cases[] = {
        {"Vorgang fehlgeschlagen (Code 2). Details stehen im Protokoll. Prüfe Passwort, Archivteile und "
         "freien "
         "Speicher.",
         "Operation failed (code 2). See the log for details. Check the password, archive volumes and "
         "available "
         "storage."},
        {"Dateiendung: .rar · Vorhandene Namen erhalten eine fortlaufende Nummer.",
         "File extension: .rar · Existing names receive a sequential number."},
        {"Dateiendung: .rar", "File extension: .rar"},
        {"Dateien und Ordner werden in TAR gebündelt und anschließend komprimiert (.tar.gz).",
         "Files and folders are bundled into TAR, then compressed (.tar.gz)."},
        {"Vorbereiten: Bericht.pdf", "Preparing: Bericht.pdf"},
        {"Übersprungen (Pipe, Socket oder Gerät): Ordner/fifo",
         "Skipped (pipe, socket or device): Ordner/fifo"},
        {"Vorhanden, nicht ersetzt: docs/Bericht.pdf", "Already present, not replaced: docs/Bericht.pdf"},
        {"Vorbereiten:Bericht.pdf", "Vorbereiten:Bericht.pdf"},
        {"WPRESS-Prüfsumme stimmt nicht: wp-content/a.jpg", "WPRESS checksum mismatch: wp-content/a.jpg"},
        {"12 WPRESS-Einträge gelesen.", "12 WPRESS entries read."},
        {"12 Archiveinträge gelesen.", "12 Archiveinträge gelesen."},
        // A prefix match ends the lookup: the suffix rule is not applied too.
        {"Vorbereiten: 3 WPRESS-Einträge gelesen.", "Preparing: 3 WPRESS-Einträge gelesen."},
        // The sentence substitutions only follow a prefix.
        {"Name · Vorhandene Namen erhalten eine fortlaufende Nummer.",
         "Name · Vorhandene Namen erhalten eine fortlaufende Nummer."},
        {"Abgebrochen", "Abgebrochen"},
        {"Abgebrochen.", "Cancelled."},
        {"Einstellungen …", "Settings…"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppText::text(c.german, "en"), c.english) << c.german;
        EXPECT_EQ(AppText::text(c.german, "de"), c.german);
    }
}

TEST(AppText, OnlyExactlyEnShowsEnglish) {
    // Case, region suffixes, surrounding spaces and the empty string all fall back to German.
    for (const char* language : {"de", "EN", "en-US", "En", " en", "en ", "", "fr"}) {
        EXPECT_EQ(AppText::text("Abbrechen", language), "Abbrechen") << '"' << language << '"';
        EXPECT_EQ(AppText::text("Vorbereiten: a", language), "Vorbereiten: a") << language;
    }
    EXPECT_EQ(AppText::text("Abbrechen", "en"), "Cancel");
}

TEST(AppText, VersionRowsCarryTheInstalledVersion) {
    const std::string version = loomia::OrbVersion::current();
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(AppText::text("Neu in Version " + version, "en"), "New in version " + version);
    EXPECT_EQ(AppText::text("Version " + version, "en"), "Version " + version);
    EXPECT_EQ(AppText::text("Version ", "en"), "Version ");
    // Only the exact current version matches; an extra ".9" leaves the text untranslated.
    EXPECT_EQ(AppText::text("Neu in Version " + version + ".9", "en"), "Neu in Version " + version + ".9");
}

TEST(AppText, LinesTranslatesEachLineAndKeepsLineFeeds) {
    EXPECT_EQ(AppText::lines("Vorbereiten: a.txt\n3 WPRESS-Einträge gelesen.", "en"),
              "Preparing: a.txt\n3 WPRESS entries read.");
    EXPECT_EQ(AppText::lines("\nAbbrechen\n\nAbgebrochen.\n", "en"), "\nCancel\n\nCancelled.\n");
    EXPECT_EQ(AppText::lines("Abbrechen\nAbgebrochen.", "de"), "Abbrechen\nAbgebrochen.");
    // Only the line feed splits: a carriage return stays part of the line.
    EXPECT_EQ(AppText::lines("Abbrechen\r\nAbbrechen", "en"), "Abbrechen\r\nCancel");
}

// Each test runs in its own process, so these lookups are the first ones.
TEST(AppText, ConcurrentFirstUseBuildsOneTable) {
    std::vector<std::thread> threads;
    std::vector<std::string> results(8);
    for (std::size_t index = 0; index < results.size(); ++index) {
        threads.emplace_back([&results, index] { results[index] = AppText::text("Bereit", "en"); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, "Ready");
    }
}

// The engine names a path on a line of its own after a sentence of the table.
TEST(AppText, EngineMessagesWithAPathTranslateLineByLine) {
    // The path line has no row, so it passes through unchanged while the sentence above it is
    // translated.
    EXPECT_EQ(AppText::lines("Nicht genug freier Speicher.\n/home/anna/Ziel/Bericht.pdf", "en"),
              "Not enough free storage.\n/home/anna/Ziel/Bericht.pdf");
    EXPECT_EQ(
        AppText::lines("Nur gewöhnliche Dateien können als Archiv gelesen werden (keine Geräte, Pipes oder "
                       "Sockets).\n/tmp/a.zip",
                       "en"),
        "Only regular files can be read as archives (no devices, pipes or sockets).\n/tmp/a.zip");
    EXPECT_EQ(AppText::text("Das Archiv ist beschädigt: nicht alle Einträge konnten gelesen werden.", "en"),
              "The archive is damaged: not all entries could be read.");
    // A bomb stopped before the disk was full: two sentences, then the place.
    EXPECT_EQ(
        AppText::lines("Nicht genug freier Speicher.\nDer Vorgang wurde angehalten, bevor der Speicher voll "
                       "war; was er geschrieben hatte, ist entfernt.\n/home/anna/Ziel",
                       "en"),
        "Not enough free storage.\nThe operation was stopped before the storage was full; what it had "
        "written "
        "has been removed.\n/home/anna/Ziel");
    EXPECT_EQ(
        AppText::lines(
            "Der Zielordner wurde während des Entpackens entfernt oder verschoben.\n/home/anna/Ziel", "en"),
        "The destination folder was removed or moved during extraction.\n/home/anna/Ziel");
}

// The engine's failures about what an extraction may not do, each German
// line with its English row.
TEST(AppText, TheEnginesMessagesAboutAnExtractionsBoundsHaveEnglishRows) {
    // Each message may span several lines, and every line must have an English row that differs
    // from the German.
    for (const std::string_view message :
         {loomia::hardLinkToLinkMessage, loomia::destinationGoneMessage, loomia::extractedItemsRemovedMessage,
          loomia::notEnoughSpaceMessage, loomia::changeOutsideRefusedMessage}) {
        std::size_t start = 0;
        // The <= bound also checks the last segment, so a message ending in a line feed would give
        // an empty line that has no distinct English form.
        while (start <= message.size()) {
            // find returns npos for the last line, and min turns that into the message's end.
            const std::size_t end = std::min(message.find('\n', start), message.size());
            const std::string line(message.substr(start, end - start));
            EXPECT_NE(AppText::text(line, "en"), line);
            start = end + 1;
        }
    }
}
