/*
 * Checks a packing job's password, split size and archive location before any tool runs, and
 * reports bad input as an ArchiveFailure carrying a German message. The split choice arrives as
 * the German label the user picked, so volumeSize reads the number and unit out of that label
 * text.
 */
#include "model/QueueRules.h"

#include "engine/ArchiveFailure.h"

#include <algorithm>
#include <charconv>

namespace loomia::QueueRules {

namespace {

constexpr const char* invalidSize = "Bitte eine gültige ganze Teilgröße größer als 0 eingeben.";
constexpr const char* zipPasswordNotAscii =
    "ZIP-Passwörter dürfen nur ASCII-Zeichen enthalten: Buchstaben ohne Umlaute, Ziffern und Satzzeichen.";

// An optional sign and decimal digits, nothing else.
std::optional<long long> parseWhole(const std::string& text) {
    // A single leading sign is allowed. Text like "+-5" fails later, because '-' is not a digit.
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // Rejects empty text, a lone sign, spaces, decimals and grouping, for example " 10", "1.5" and
    // "1 000".
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars reports result_out_of_range for digits beyond the range of long long, so huge
    // inputs become none instead of wrapping.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

bool isAscii(const std::string& text) {
    // The cast keeps bytes of UTF-8 multibyte characters, which are 0x80 and up, from passing as
    // negative chars.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The deepest existing ancestor resolved, with the rest appended: the
// archive itself does not exist yet.
std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    // If either step failed, the absolute path is returned, lexically normalised but with links
    // left unresolved.
    return error ? absolute : canonical;
}

} // namespace

void checkPassword(ArchiveFormat format, const std::string& password) {
    // Only ZIP is restricted; every other format accepts any password text.
    if (format == ArchiveFormat::zip && !isAscii(password)) {
        throw ArchiveFailure(zipPasswordNotAscii);
    }
}

std::optional<std::string> volumeSize(ArchiveFormat format, const std::string& split,
                                      const std::string& customSize, const std::string& unit) {
    // Returns none for the label "Nicht teilen" and for formats that cannot split, so an
    // unsplittable format ignores the split choice entirely.
    if (!canSplit(format) || split == "Nicht teilen") {
        return std::nullopt;
    }
    std::string number;
    std::string unitText;
    if (split == "Eigene Größe") {
        number = customSize;
        unitText = unit;
    } else {
        // Example: the label "100 MB" gives the number "100" and the unit "MB". Only the first
        // word after the number counts, so a label such as "2 GB (DVD)" still yields the unit
        // "GB".
        const auto space = split.find(' ');
        number = split.substr(0, space);
        unitText = space == std::string::npos ? std::string() : split.substr(space + 1);
        unitText = unitText.substr(0, unitText.find(' '));
    }
    const auto value = parseWhole(number);
    // The value must lie between 1 and 1,000,000. For example, "0", "-5" and "1000001" all throw.
    if (!value || *value < 1 || *value > 1000000) {
        throw ArchiveFailure(invalidSize);
    }
    // Any unit other than exactly "MB", including an empty one, becomes "g". So "100 MB" gives
    // "100m" and "2 GB" gives "2g".
    return std::to_string(*value) + (unitText == "MB" ? "m" : "g");
}

bool isInsideSourceFolder(const std::filesystem::path& archive,
                          const std::vector<std::filesystem::path>& inputs) {
    const std::string archivePath = resolved(archive).string();
    for (const auto& input : inputs) {
        std::error_code error;
        // Plain files and paths that cannot be read are skipped, since only a folder can contain
        // the archive.
        if (!std::filesystem::is_directory(input, error)) {
            continue;
        }
        std::string folder = resolved(input).string();
        // The trailing slash keeps "/a/foo" from matching an archive at "/a/foobar/x.zip". It is a
        // prefix test on resolved text, not a filesystem check.
        if (!folder.ends_with('/')) {
            folder.push_back('/');
        }
        if (archivePath.starts_with(folder)) {
            return true;
        }
    }
    return false;
}

} // namespace loomia::QueueRules
