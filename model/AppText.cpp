/*
 * Translates German interface texts to English on request. text() tries an exact lookup in a map
 * built once from table(), then the fixed-beginning prefix rules with their trailing-sentence
 * replacements, then the count-suffix rule. lines() applies text() to each line on its own.
 * table() expands appTextRows and appends the current version text to both sides of rows that ask
 * for it, so those map keys include the version. Any language other than "en" returns the input
 * unchanged and never builds the map.
 */
#include "model/AppText.h"

#include "model/AppTextTable.h"
#include "model/OrbVersion.h"

#include <array>
#include <unordered_map>

namespace loomia {

namespace {

// A German pattern and its English replacement, both views of string literals.
struct TextPair {
    std::string_view german;
    std::string_view english;
};

// Texts with a variable part after a fixed beginning, tested in this order.
constexpr std::array<TextPair, 8> prefixes{{
    {"Vorgang fehlgeschlagen (Code ", "Operation failed (code "},
    {"Vorbereiten: ", "Preparing: "},
    {"Übersprungen (Pipe, Socket oder Gerät): ", "Skipped (pipe, socket or device): "},
    {"WPRESS-Prüfsumme stimmt nicht: ", "WPRESS checksum mismatch: "},
    {"Dateien und Ordner werden in TAR gebündelt und anschließend komprimiert (.",
     "Files and folders are bundled into TAR, then compressed (."},
    {"Dateiendung: .", "File extension: ."},
    {"Vorhanden, nicht ersetzt: ", "Already present, not replaced: "},
    {"Link nicht übernommen: ", "Link not kept: "},
}};

// Sentences that follow a variable part, replaced after a prefix matched.
constexpr std::array<TextPair, 2> sentences{{
    {"). Details stehen im Protokoll. Prüfe Passwort, Archivteile und freien Speicher.",
     "). See the log for details. Check the password, archive volumes and available storage."},
    {" · Vorhandene Namen erhalten eine fortlaufende Nummer.",
     " · Existing names receive a sequential number."},
}};

// Applied only when the text ends with it, for example "12 WPRESS-Einträge gelesen." becomes "12
// WPRESS entries read.".
constexpr TextPair countSuffix{" WPRESS-Einträge gelesen.", " WPRESS entries read."};

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted replacement (at + to.size()), so a replacement that
    // contains the searched text is not scanned again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// A transparent hash; together with std::equal_to<> it lets find() take a string_view without
// building a std::string.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

using EnglishMap = std::unordered_map<std::string, std::string, StringHash, std::equal_to<>>;

EnglishMap buildEnglish() {
    EnglishMap map;
    map.reserve(appTextRowCount);
    // table() returns its rows by value, so moving the strings out of them leaves nothing else
    // holding them.
    for (auto& [german, english] : AppText::table()) {
        // Keys only collide when the version text is empty; the first row wins.
        map.emplace(std::move(german), std::move(english));
    }
    return map;
}

// Built on the first English lookup; a German interface never builds it.
// The function-local static makes concurrent first use safe.
const EnglishMap& english() {
    static const EnglishMap map = buildEnglish();
    return map;
}

} // namespace

// Example in "en": "Vorbereiten: a.zip" is not a whole-text row, matches the second prefix and
// becomes "Preparing: a.zip".
std::string AppText::text(std::string_view text, std::string_view language) {
    if (language != "en") {
        return std::string(text);
    }
    const EnglishMap& map = english();
    if (auto found = map.find(text); found != map.end()) {
        return found->second;
    }
    for (const TextPair& prefix : prefixes) {
        if (text.starts_with(prefix.german)) {
            std::string result(prefix.english);
            result += text.substr(prefix.german.size());
            // Sentence replacement runs over the whole result, variable part included, and only in
            // this prefix branch: "Vorgang fehlgeschlagen (Code 5). Details stehen…" ends as
            // "Operation failed (code 5). See the log…".
            for (const TextPair& sentence : sentences) {
                replaceAll(result, sentence.german, sentence.english);
            }
            return result;
        }
    }
    std::string result(text);
    if (text.ends_with(countSuffix.german)) {
        replaceAll(result, countSuffix.german, countSuffix.english);
    }
    return result;
}

std::string AppText::lines(std::string_view text, std::string_view language) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        // On the last piece end is npos, and substr clamps the length to the rest of the text. For
        // "a\n\nb" the pieces are "a", "" and "b"; a trailing line feed yields a final empty
        // piece.
        result += AppText::text(text.substr(start, end - start), language);
        if (end == std::string_view::npos) {
            break;
        }
        result += '\n';
        start = end + 1;
    }
    return result;
}

std::vector<std::pair<std::string, std::string>> AppText::table() {
    // The version text is read once per call and added to each row that asks for it.
    const std::string version = OrbVersion::current();
    std::vector<std::pair<std::string, std::string>> rows;
    rows.reserve(appTextRowCount);
    for (const AppTextRow& row : appTextRows) {
        rows.emplace_back(std::string(row.german), std::string(row.english));
        if (row.appendsVersion) {
            rows.back().first += version;
            rows.back().second += version;
        }
    }
    return rows;
}

} // namespace loomia
